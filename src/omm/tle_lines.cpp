#include "omm/tle_lines.h"

#include <cstring>

#include "elements/line_layout.h"
#include "omm/decimal_text.h"
#include "omm/epoch_text.h"

namespace tle::omm {

namespace {

// Each renderer writes its columns in place, `out` pointing at the first,
// and says whether the value could be written there.

// A whole number rounded at the units; false when negative or too large.
bool wholeNumber(std::string_view text, WholeDigits& digits) {
  Decimal value;
  if (!parseDecimal(text, value) || !roundDigits(value, 0, digits)) return false;
  return !(value.negative && digits.view() != "0");
}

// `digits` right-aligned in `width` columns, blanks in front.
bool putRight(std::string_view digits, std::size_t width, char* out) {
  if (digits.size() > width) return false;
  std::memset(out, ' ', width - digits.size());
  std::memcpy(out + width - digits.size(), digits.data(), digits.size());
  return true;
}

// The last `width` digits of a whole number, right-aligned.
bool lastDigits(std::string_view text, std::size_t width, char* out) {
  WholeDigits digits;
  if (!wholeNumber(text, digits)) return false;
  std::string_view d = digits.view();
  if (d.size() > width) d.remove_prefix(d.size() - width);
  return putRight(d, width, out);
}

// A value rounded at `places` decimals: its sign, and its digits with at
// least places + 1 of them (leading zeros added).
struct Fixed {
  bool negative = false;
  WholeDigits digits;
};
bool fixed(std::string_view text, int places, Fixed& f) {
  Decimal value;
  if (!parseDecimal(text, value) || !roundDigits(value, places, f.digits)) return false;
  const auto p = static_cast<std::size_t>(places);
  f.negative = value.negative && f.digits.view() != "0";
  if (f.digits.count <= p) {
    const std::size_t pad = p + 1 - f.digits.count;
    std::memmove(f.digits.bytes.data() + pad, f.digits.bytes.data(), f.digits.count);
    std::memset(f.digits.bytes.data(), '0', pad);
    f.digits.count = p + 1;
  }
  return true;
}

// Not negative, `places` decimals, right-aligned in `width` columns.
bool fixedColumns(std::string_view text, int places, std::size_t width, char* out) {
  Fixed f;
  if (!fixed(text, places, f) || f.negative) return false;
  const std::size_t length = f.digits.count + 1;
  if (length > width) return false;
  const std::size_t whole = f.digits.count - static_cast<std::size_t>(places);
  char* at = out + (width - length);
  std::memset(out, ' ', width - length);
  std::memcpy(at, f.digits.bytes.data(), whole);
  at[whole] = '.';
  std::memcpy(at + whole + 1, f.digits.bytes.data() + whole, static_cast<std::size_t>(places));
  return true;
}

// 7 digits without the point; below 1.
bool eccentricityColumns(std::string_view text, char* out) {
  Fixed f;
  if (!fixed(text, 7, f) || f.negative || f.digits.count != 8 || f.digits.bytes[0] != '0') return false;
  std::memcpy(out, f.digits.bytes.data() + 1, 7);
  return true;
}

// A sign or blank, a point and 8 digits: " .00002489", "-.00000016".
bool derivativeColumns(std::string_view text, char* out) {
  Fixed f;
  if (!fixed(text, 8, f) || f.digits.count != 9 || f.digits.bytes[0] != '0') return false;
  out[0] = f.negative ? '-' : ' ';
  out[1] = '.';
  std::memcpy(out + 2, f.digits.bytes.data() + 1, 8);
  return true;
}

// The two-line set's exponent form of 8 columns: a sign or blank, five
// digits of a mantissa below 1, the exponent's sign and digit: "-22483-4"
// for -0.22483e-4. Zero and values below 1e-10 give " 00000-0"; false for
// a value of 1e9 or more.
bool exponentColumns(std::string_view text, char* out) {
  std::memcpy(out, " 00000-0", 8);
  Decimal value;
  if (!parseDecimal(text, value)) return false;
  if (value.count == 0) return true;
  long exponent = value.exponent + static_cast<long>(value.count);  // value = 0.d x 10^exponent
  if (exponent > 20) return false;
  if (exponent < -20) return true;
  WholeDigits mantissa;
  if (!roundDigits(value, static_cast<int>(5 - exponent), mantissa)) return false;
  if (mantissa.count > 5) {
    std::memcpy(mantissa.bytes.data(), "10000", 5);
    mantissa.count = 5;
    ++exponent;
  }
  if (exponent > 9) return false;
  if (exponent < -9) return true;
  out[0] = value.negative ? '-' : ' ';
  std::memset(out + 1, '0', 5 - mantissa.count);
  std::memcpy(out + 1 + (5 - mantissa.count), mantissa.bytes.data(), mantissa.count);
  out[6] = exponent < 0 ? '-' : '+';
  out[7] = static_cast<char>('0' + (exponent < 0 ? -exponent : exponent));
  return true;
}

// "1958-002B" -> "58002B  "; anything else, 8 blanks.
void designatorColumns(std::string_view id, char* out) {
  std::memset(out, ' ', 8);
  if (id.size() < 9 || id.size() > 11 || id[4] != '-') return;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u})
    if (id[i] < '0' || id[i] > '9') return;
  for (std::size_t i = 8; i < id.size(); ++i)
    if (id[i] < 'A' || id[i] > 'Z') return;
  std::memcpy(out, id.data() + 2, 2);
  std::memcpy(out + 2, id.data() + 5, id.size() - 5);
}

char lineChecksumDigit(std::string_view line) {
  int sum = 0;
  for (char c : line.substr(0, element_line::summedColumns))
    sum += element_line::checksumValue(static_cast<unsigned char>(c));
  return element_line::checksumDigit(sum);
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool catalogueInto(std::string_view text, char* out) {
  WholeDigits digits;
  if (!wholeNumber(text, digits)) return false;
  const std::string_view d = digits.view();
  if (d == "0" || d.size() > 6) return false;
  if (d.size() <= 5) {
    std::memset(out, '0', 5 - d.size());
    std::memcpy(out + 5 - d.size(), d.data(), d.size());
    return true;
  }
  static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // 10 to 33
  const int tenThousands = (d[0] - '0') * 10 + (d[1] - '0');
  if (tenThousands - 10 >= static_cast<int>(letters.size())) return false;
  out[0] = letters[static_cast<std::size_t>(tenThousands - 10)];
  std::memcpy(out + 1, d.data() + 2, 4);
  return true;
}

}  // namespace

std::optional<std::string> catalogueColumns(std::string_view text) {
  char out[5];
  if (!catalogueInto(text, out)) return std::nullopt;
  return std::string(out, 5);
}

std::string skipReason(const ObjectLines& lines) {
  const std::string_view name = keywordName(lines.badKeyword);
  if (lines.fault.empty()) return "(no " + std::string(name) + ")";
  return "(" + std::string(name) + ": " + std::string(lines.fault) + ")";
}

// The columns of both lines: those of the fields a block shows, the
// length and the checksum column as elements/line_layout.h has them; the
// others (1-based, as a two-line set counts them) on line 1: 1 "1",
// 8 classification, 10-17 designator, 45-52 MEAN_MOTION_DDOT, 54-61 BSTAR,
// 63 ephemeris type; on line 2: 1 "2".
namespace {

// The first byte of a field of the element line within that line.
char* columns(char* line, element_line::Field field) { return line + field.first - 1; }

}  // namespace

ObjectLines twoLineSet(const OmmObject& object) {
  auto value = [&](Keyword k) { return object.value(k); };
  auto blank = [&](Keyword k) {
    for (char c : value(k))
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
  };
  auto given = [&](Keyword k) { return object.present[static_cast<std::size_t>(k)] && !blank(k); };
  auto cut = [&](Keyword k) { return object.tooLong[static_cast<std::size_t>(k)]; };

  ObjectLines lines;
  const std::string_view name = value(Keyword::objectName);
  std::size_t lineEnd = 0;
  while (lineEnd < name.size() && name[lineEnd] != '\r' && name[lineEnd] != '\n' && name[lineEnd] != '\x1a') ++lineEnd;
  if (lineEnd == name.size()) lineEnd = std::string_view::npos;
  auto skip = [&](Keyword k, std::string_view why) {
    // The name to show: the name up to any line end, or the catalogue
    // number when there is no name.
    if (object.present[static_cast<std::size_t>(Keyword::objectName)]) {
      lines.nameLine = Text(name.substr(0, lineEnd));
    } else {
      lines.nameLine = Text(trimmed(value(Keyword::noradCatId)));
    }
    lines.badKeyword = k;
    lines.fault = why;
    return lines;
  };
  using Render = bool (*)(std::string_view, char*);
  // Writes a keyword's columns; false, with the reason in `why`, when it
  // cannot.
  std::string_view why;
  auto put = [&](Keyword k, Render render, char* out) {
    if (!given(k)) {
      why = {};
      return false;
    }
    if (cut(k)) {
      why = fault::tooLong;
      return false;
    }
    if (render(value(k), out)) return true;
    if (k == Keyword::epoch) {
      char scratch[epochWidth];
      why = readEpoch(value(k), scratch) == EpochReading::outsideYears ? fault::epochOutOfRange : fault::notAnEpoch;
    } else {
      why = parseDecimal(value(k)) ? fault::outOfRange : fault::notANumber;
    }
    return false;
  };

  if (object.givenTwice) return skip(*object.givenTwice, fault::givenTwice);
  if (!object.present[static_cast<std::size_t>(Keyword::objectName)]) return skip(Keyword::objectName, {});
  if (cut(Keyword::objectName)) return skip(Keyword::objectName, fault::tooLong);
  if (lineEnd != std::string_view::npos) return skip(Keyword::objectName, fault::lineEnd);

  // Blanks between the fields, and the defaults of the optional ones.
  char line1[element_line::length];
  char line2[element_line::length];
  std::memset(line1, ' ', sizeof line1);
  std::memset(line2, ' ', sizeof line2);
  line1[0] = '1';
  line2[0] = '2';
  line1[7] = 'U';
  std::memcpy(line1 + 44, " 00000-0", 8);
  std::memcpy(line1 + 53, " 00000-0", 8);
  line1[62] = '0';
  struct Field {
    Keyword keyword;
    Render render;
    char* out;
  } const fields[] = {
      {Keyword::noradCatId, catalogueInto, columns(line1, element_line::catalogue)},
      {Keyword::epoch, epochInto, columns(line1, element_line::epoch)},
      {Keyword::elementSetNo, [](std::string_view t, char* o) { return lastDigits(t, 4, o); },
       columns(line1, element_line::elementSet)},
      {Keyword::inclination, [](std::string_view t, char* o) { return fixedColumns(t, 4, 8, o); },
       columns(line2, element_line::inclination)},
      {Keyword::raOfAscNode, [](std::string_view t, char* o) { return fixedColumns(t, 4, 8, o); },
       columns(line2, element_line::node)},
      {Keyword::argOfPericenter, [](std::string_view t, char* o) { return fixedColumns(t, 4, 8, o); },
       columns(line2, element_line::perigee)},
      {Keyword::meanAnomaly, [](std::string_view t, char* o) { return fixedColumns(t, 4, 8, o); },
       columns(line2, element_line::anomaly)},
      {Keyword::eccentricity, eccentricityColumns, columns(line2, element_line::eccentricity)},
      {Keyword::meanMotion, [](std::string_view t, char* o) { return fixedColumns(t, 8, 11, o); },
       columns(line2, element_line::motion)},
      {Keyword::meanMotionDot, derivativeColumns, columns(line1, element_line::decay)},
      {Keyword::revAtEpoch, [](std::string_view t, char* o) { return lastDigits(t, 5, o); },
       columns(line2, element_line::revolution)},
  };
  for (const Field& f : fields)
    if (!put(f.keyword, f.render, f.out)) return skip(f.keyword, why);
  std::memcpy(columns(line2, element_line::catalogue), columns(line1, element_line::catalogue),
              element_line::catalogue.width);

  // Optional numbers: their defaults when they are not given, but a value
  // given that cannot be written skips the object.
  if (given(Keyword::meanMotionDdot) && !put(Keyword::meanMotionDdot, exponentColumns, line1 + 44))
    return skip(Keyword::meanMotionDdot, why);
  if (given(Keyword::bstar) && !put(Keyword::bstar, exponentColumns, line1 + 53)) return skip(Keyword::bstar, why);
  if (given(Keyword::ephemerisType) && !put(
                                           Keyword::ephemerisType,
                                           [](std::string_view t, char* o) {
                                             WholeDigits d;
                                             if (!wholeNumber(t, d) || d.count != 1) return false;
                                             *o = d.bytes[0];
                                             return true;
                                           },
                                           line1 + 62))
    return skip(Keyword::ephemerisType, why);

  if (given(Keyword::classificationType) && !cut(Keyword::classificationType)) {
    const std::string_view c = trimmed(value(Keyword::classificationType));
    if (c.size() == 1 && c[0] > ' ' && c[0] < 127) line1[7] = c[0];
  }
  if (given(Keyword::objectId) && !cut(Keyword::objectId))
    designatorColumns(trimmed(value(Keyword::objectId)), line1 + 9);

  line1[element_line::checksumColumn - 1] = lineChecksumDigit(std::string_view(line1, element_line::summedColumns));
  line2[element_line::checksumColumn - 1] = lineChecksumDigit(std::string_view(line2, element_line::summedColumns));

  lines.nameLine = Text(name);
  lines.line1 = Text(std::string_view(line1, element_line::length));
  lines.line2 = Text(std::string_view(line2, element_line::length));
  lines.complete = true;
  return lines;
}

}  // namespace tle::omm
