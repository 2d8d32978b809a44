// Random element fields of every kind, in the columns the block cuts them
// from, and the comparison of one field both ways: for the tests, the
// comparison tool of bench/ and the fuzzer.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fast_paths.h"

namespace tle::fastpaths {

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  char digit() { return static_cast<char>('0' + below(10)); }
};

// The kinds of element fields, each with the columns it is cut from.
enum class FieldKind { catalogue, epoch, decay, elementSet, angle, eccentricity, motion, revolution };
inline constexpr FieldKind allFieldKinds[] = {FieldKind::catalogue,  FieldKind::epoch,     FieldKind::decay,
                                              FieldKind::elementSet, FieldKind::angle,     FieldKind::eccentricity,
                                              FieldKind::motion,     FieldKind::revolution};

inline const char* nameOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::catalogue:
      return "catalogue";
    case FieldKind::epoch:
      return "epoch";
    case FieldKind::decay:
      return "decay";
    case FieldKind::elementSet:
      return "element set";
    case FieldKind::angle:
      return "angle";
    case FieldKind::eccentricity:
      return "eccentricity";
    case FieldKind::motion:
      return "mean motion";
    case FieldKind::revolution:
      return "revolution";
  }
  return "?";
}

// Where the field stands: line (1 or 2), first column, width.
struct FieldPlace {
  int line, column, width;
};
inline FieldPlace placeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::catalogue:
      return {1, 3, 5};
    case FieldKind::epoch:
      return {1, 19, 14};
    case FieldKind::decay:
      return {1, 34, 10};
    case FieldKind::elementSet:
      return {1, 65, 4};
    case FieldKind::angle:
      return {2, 9, 8};
    case FieldKind::eccentricity:
      return {2, 27, 7};
    case FieldKind::motion:
      return {2, 53, 11};
    case FieldKind::revolution:
      return {2, 64, 5};
  }
  return {1, 1, 1};
}

// A whole number of `width` characters, right-aligned with blanks.
inline std::string rightAligned(Random& r, int width) {
  std::string field(static_cast<std::size_t>(width), ' ');
  const int digits = 1 + r.below(width);
  for (int i = width - digits; i < width; ++i) field[static_cast<std::size_t>(i)] = r.digit();
  return field;
}

// A field of the kind in its usual shape with random digits; one in eight
// gets one byte changed to a blank, a sign, a point, a letter or any byte,
// so the texts off the usual shape are read as well.
inline std::string randomField(FieldKind kind, Random& r) {
  std::string f;
  switch (kind) {
    case FieldKind::catalogue:
      f = rightAligned(r, 5);
      for (char& c : f) c = c == ' ' ? '0' : c;
      if (r.below(8) == 0) f[0] = static_cast<char>('A' + r.below(26));
      break;
    case FieldKind::epoch:
      for (int i = 0; i < 14; ++i) f += i == 5 ? '.' : r.digit();
      break;
    case FieldKind::decay:
      f = r.below(2) == 0 ? " ." : "-.";
      for (int i = 0; i < 8; ++i) f += r.below(3) == 0 ? r.digit() : '0';
      break;
    case FieldKind::elementSet:
      f = rightAligned(r, 4);
      break;
    case FieldKind::angle: {
      const int whole = r.below(4) == 0 ? r.below(1000) : r.below(361);
      f = std::to_string(whole) + ".";
      for (int i = 0; i < 4; ++i) f += r.digit();
      f = std::string(8 - f.size(), ' ') + f;
      break;
    }
    case FieldKind::eccentricity:
      for (int i = 0; i < 7; ++i) f += r.digit();
      break;
    case FieldKind::motion: {
      f = std::to_string(r.below(20)) + ".";
      for (int i = 0; i < 8; ++i) f += r.digit();
      f = std::string(11 - f.size(), ' ') + f;
      break;
    }
    case FieldKind::revolution:
      f = rightAligned(r, 5);
      break;
  }
  if (r.below(8) == 0) {
    static constexpr char odd[] = " -+.eEdD&x";
    const int pick = r.below(static_cast<int>(sizeof odd));
    f[static_cast<std::size_t>(r.below(static_cast<int>(f.size())))] =
        pick < static_cast<int>(sizeof odd) - 1 ? odd[pick] : static_cast<char>(r.next() & 0xFF);
  }
  return f;
}

// The picture the block writes the field's value with; "" for the fields
// written otherwise (catalogue as text, decay through its rate text,
// element set in its printed form).
inline std::string_view pictureOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::epoch:
      return "######.########";
    case FieldKind::angle:
      return "#####.####";
    case FieldKind::eccentricity:
      return "####.#######";
    case FieldKind::motion:
      return "#####.########";
    case FieldKind::revolution:
      return "#####";
    default:
      return "";
  }
}

// One field of the kind: its reading both ways, and its value's digits and
// picture both ways. (A whole block over the field: compareBlock.)
inline std::string compareField(FieldKind kind, std::string_view field) {
  std::string found = compareReading(field);
  if (!found.empty()) return nameOf(kind) + std::string(" field: ") + found;
  Extended value = readNumber(field);
  if (kind == FieldKind::decay) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored)) return {};
    return compareDigits(stored);
  }
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) return {};
  double shown = stored;
  if (kind == FieldKind::eccentricity) {
    for (std::size_t i = 0; i < field.size(); ++i) shown = static_cast<double>(static_cast<Extended>(shown) / 10.0L);
  }
  found = compareDigits(shown);
  if (found.empty() && !pictureOf(kind).empty()) found = comparePicture(pictureOf(kind), shown);
  if (found.empty() && kind == FieldKind::elementSet) found = comparePrintedWhole(field);
  if (found.empty() && !pictureOf(kind).empty()) {
    found = kind == FieldKind::eccentricity ? compareFractionPicture(pictureOf(kind), field)
                                            : compareTextPicture(pictureOf(kind), field);
  }
  return found.empty() ? found : nameOf(kind) + std::string(" field ") + inQuotes(field) + ": " + found;
}

// The worked example's lines with the field put in its columns (checksum
// digits left as they are: the block does not look at them).
inline LineWindow windowWith(FieldKind kind, std::string_view field) {
  static const std::string line1 = "1 25544U 98067A   05123.12345678  .00012341  00000-0  82341-4 0  9990";
  static const std::string line2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
  const FieldPlace place = placeOf(kind);
  std::string l1 = line1, l2 = line2;
  std::string& target = place.line == 1 ? l1 : l2;
  target.replace(static_cast<std::size_t>(place.column - 1), field.size(), field);
  if (kind == FieldKind::angle) {
    // The same text in all four angle fields.
    for (int column : {18, 35, 44}) l2.replace(static_cast<std::size_t>(column - 1), field.size(), field);
  }
  return LineWindow{Text("NAME"), Text(l1), Text(l2)};
}

}  // namespace tle::fastpaths
