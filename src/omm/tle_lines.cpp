#include "omm/tle_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "elements/line_layout.h"
#include "omm/decimal_text.h"
#include "omm/epoch_text.h"
#include "textnum/copy_bytes.h"
#include "textnum/fast_paths.h"
#include "textnum/number_text.h"
#include "textnum/wide_bytes.h"

namespace tle::omm {

namespace {

using columns::Way;

// -- the reference: every text worked through its Decimal ----------------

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

// A value rounded at `places` decimals: its sign, and its digits with at
// least places + 1 of them (leading zeros added).
struct Fixed {
  bool negative = false;
  WholeDigits digits;
};
bool fixedDigits(std::string_view text, int places, Fixed& f) {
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

// -- the usual texts: a sign, digits and a point -------------------------

// A plain decimal text, as messages write their numbers ("51.6424",
// "-.00000036", "25544", "+0.5"): an optional sign and digits with at most
// one point, no exponent, no blanks, at most maxPlainText bytes, at most
// maxPlainWhole digits before the point. Any other text goes to the
// reference.
constexpr std::size_t maxPlainText = 40;
constexpr std::size_t maxPlainWhole = 10;
constexpr bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
struct PlainParts {
  char sign = 0;  // '-', '+' or none
  const char* whole = nullptr;
  std::size_t wholeDigits = 0;
  const char* fraction = nullptr;
  std::size_t fractionDigits = 0;
};
[[gnu::always_inline]] inline bool plainParts(std::string_view text, PlainParts& p) {
  if (text.size() > maxPlainText) return false;
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at != end && (*at == '-' || *at == '+')) p.sign = *at++;
  p.whole = at;
  while (at != end && isDigit(*at)) ++at;
  p.wholeDigits = static_cast<std::size_t>(at - p.whole);
  p.fraction = at;
  if (at != end && *at == '.') {
    p.fraction = ++at;
    while (at != end && isDigit(*at)) ++at;
    p.fractionDigits = static_cast<std::size_t>(at - p.fraction);
  }
  return at == end && p.wholeDigits + p.fractionDigits != 0 && p.wholeDigits <= maxPlainWhole;
}

// Whether all `n` digits at `digits` are zeros.
[[gnu::always_inline]] inline bool allZeros(const char* digits, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (digits[i] != '0') return false;
  return true;
}

// `n` copies of `c` at `out`, n small.
[[gnu::always_inline]] inline void fill(char* out, char c, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = c;
}

// The plain text's |value| x 10^places rounded to a whole number, half to
// even, below 10^18.
struct Scaled {
  bool negative = false;
  std::uint64_t value = 0;
};
template <int places>
[[gnu::always_inline]] inline Scaled scaled(const PlainParts& p) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < p.wholeDigits; ++i) value = value * 10 + static_cast<unsigned>(p.whole[i] - '0');
  const std::size_t taken = std::min(p.fractionDigits, static_cast<std::size_t>(places));
  for (std::size_t i = 0; i < taken; ++i) value = value * 10 + static_cast<unsigned>(p.fraction[i] - '0');
  for (std::size_t i = taken; i < static_cast<std::size_t>(places); ++i) value *= 10;
  if (p.fractionDigits > taken) {
    const int next = p.fraction[taken] - '0';
    const bool more = !allZeros(p.fraction + taken + 1, p.fractionDigits - taken - 1);
    if (next > 5 || (next == 5 && (more || (value & 1) != 0))) ++value;
  }
  return {p.sign == '-', value};
}
template <int places>
[[gnu::always_inline]] inline bool scaledPlain(std::string_view text, Scaled& out) {
  PlainParts p;
  if (!plainParts(text, p)) return false;
  out = scaled<places>(p);
  return true;
}

constexpr std::uint64_t powerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The last `count` digits of `value`, leading zeros included, ending just
// before `end`.
template <int count>
[[gnu::always_inline]] inline void putDigits(char* end, std::uint64_t value) {
  for (int i = 0; i + 2 <= count; i += 2, value /= 100) {
    end -= 2;
    std::memcpy(end, digitPairs + 2 * (value % 100), 2);
  }
  if constexpr (count % 2 == 1) end[-1] = static_cast<char>('0' + value % 10);
}

// The digits of `value` without leading zeros ("0" for zero), at most the
// last `width` of them, right-aligned in the `width` columns before `end`
// with blanks in front.
template <int width>
[[gnu::always_inline]] inline void putRightAligned(char* end, std::uint64_t value) {
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at != end - width);
  while (at != end - width) *--at = ' ';
}

// `places` decimals right-aligned in `width` columns, not negative.
template <int places, int width>
bool fixedColumns(std::string_view text, char* out, Way way) {
  static_assert(places + 2 <= width);
  PlainParts p;
  if (way == Way::usual && plainParts(text, p)) {
    if (p.fractionDigits <= places && p.sign != '-') {
      // Nothing to round: the text's own digits, without the whole part's
      // leading zeros ("0" for none), and zeros after the fraction's.
      const char* whole = p.whole;
      std::size_t digits = p.wholeDigits;
      while (digits != 0 && *whole == '0') ++whole, --digits;
      const std::size_t shown = digits == 0 ? 1 : digits;
      if (shown + 1 + places > width) return false;
      char* at = out + (width - places - 1 - shown);
      fill(out, ' ', static_cast<std::size_t>(at - out));
      if (digits == 0) {
        *at = '0';
      } else {
        copyBytes(at, whole, digits);
      }
      at += shown;
      *at++ = '.';
      copyBytes(at, p.fraction, p.fractionDigits);
      fill(at + p.fractionDigits, '0', places - p.fractionDigits);
      return true;
    }
    const Scaled s = scaled<places>(p);
    // A point and at least one digit before it.
    if ((s.negative && s.value != 0) || s.value >= powerOfTen(width - 1)) return false;
    putDigits<places>(out + width, s.value);
    out[width - places - 1] = '.';
    putRightAligned<width - places - 1>(out + width - places - 1, s.value / powerOfTen(places));
    return true;
  }
  Fixed f;
  if (!fixedDigits(text, places, f) || f.negative) return false;
  const std::size_t length = f.digits.count + 1;
  if (length > width) return false;
  const std::size_t whole = f.digits.count - places;
  char* at = out + (width - length);
  std::memset(out, ' ', width - length);
  std::memcpy(at, f.digits.bytes.data(), whole);
  at[whole] = '.';
  std::memcpy(at + whole + 1, f.digits.bytes.data() + whole, places);
  return true;
}

template <int width>
bool lastDigitsColumns(std::string_view text, char* out, Way way) {
  if (Scaled s; way == Way::usual && scaledPlain<0>(text, s)) {
    if (s.negative && s.value != 0) return false;
    putRightAligned<width>(out + width, s.value);
    return true;
  }
  WholeDigits digits;
  if (!wholeNumber(text, digits)) return false;
  std::string_view d = digits.view();
  if (d.size() > width) d.remove_prefix(d.size() - width);
  return putRight(d, width, out);
}

constexpr std::string_view alpha5Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // ten-thousands 10 to 33

}  // namespace

namespace columns {

bool angle(std::string_view text, char* out, Way way) { return fixedColumns<4, 8>(text, out, way); }

bool meanMotion(std::string_view text, char* out, Way way) { return fixedColumns<8, 11>(text, out, way); }

bool eccentricity(std::string_view text, char* out, Way way) {
  PlainParts p;
  if (way == Way::usual && plainParts(text, p)) {
    if (p.fractionDigits <= 7 && p.sign != '-' && allZeros(p.whole, p.wholeDigits)) {
      copyBytes(out, p.fraction, p.fractionDigits);
      fill(out + p.fractionDigits, '0', 7 - p.fractionDigits);
      return true;
    }
    const Scaled s = scaled<7>(p);
    if ((s.negative && s.value != 0) || s.value >= powerOfTen(7)) return false;
    putDigits<7>(out + 7, s.value);
    return true;
  }
  Fixed f;
  if (!fixedDigits(text, 7, f) || f.negative || f.digits.count != 8 || f.digits.bytes[0] != '0') return false;
  std::memcpy(out, f.digits.bytes.data() + 1, 7);
  return true;
}

bool derivative(std::string_view text, char* out, Way way) {
  PlainParts p;
  if (way == Way::usual && plainParts(text, p)) {
    if (p.fractionDigits <= 8 && allZeros(p.whole, p.wholeDigits)) {
      out[0] = p.sign == '-' && !allZeros(p.fraction, p.fractionDigits) ? '-' : ' ';
      out[1] = '.';
      copyBytes(out + 2, p.fraction, p.fractionDigits);
      fill(out + 2 + p.fractionDigits, '0', 8 - p.fractionDigits);
      return true;
    }
    const Scaled s = scaled<8>(p);
    if (s.value >= powerOfTen(8)) return false;
    out[0] = s.negative && s.value != 0 ? '-' : ' ';
    out[1] = '.';
    putDigits<8>(out + 10, s.value);
    return true;
  }
  Fixed f;
  if (!fixedDigits(text, 8, f) || f.digits.count != 9 || f.digits.bytes[0] != '0') return false;
  out[0] = f.negative ? '-' : ' ';
  out[1] = '.';
  std::memcpy(out + 2, f.digits.bytes.data() + 1, 8);
  return true;
}

bool elementSet(std::string_view text, char* out, Way way) { return lastDigitsColumns<4>(text, out, way); }

bool revolution(std::string_view text, char* out, Way way) { return lastDigitsColumns<5>(text, out, way); }

bool catalogue(std::string_view text, char* out, Way way) {
  if (Scaled s; way == Way::usual && scaledPlain<0>(text, s)) {
    if ((s.negative && s.value != 0) || s.value == 0 || s.value >= 340000) return false;
    if (s.value >= 100000) {
      out[0] = alpha5Letters[s.value / 10000 - 10];
      putDigits<4>(out + 5, s.value);
    } else {
      putDigits<5>(out + 5, s.value);
    }
    return true;
  }
  WholeDigits digits;
  if (!wholeNumber(text, digits)) return false;
  const std::string_view d = digits.view();
  if (d == "0" || d.size() > 6) return false;
  if (d.size() <= 5) {
    std::memset(out, '0', 5 - d.size());
    std::memcpy(out + 5 - d.size(), d.data(), d.size());
    return true;
  }
  const int tenThousands = (d[0] - '0') * 10 + (d[1] - '0');
  if (tenThousands - 10 >= static_cast<int>(alpha5Letters.size())) return false;
  out[0] = alpha5Letters[static_cast<std::size_t>(tenThousands - 10)];
  std::memcpy(out + 1, d.data() + 2, 4);
  return true;
}

bool ephemerisType(std::string_view text, char* out, Way way) {
  if (Scaled s; way == Way::usual && scaledPlain<0>(text, s)) {
    if ((s.negative && s.value != 0) || s.value > 9) return false;
    *out = static_cast<char>('0' + s.value);
    return true;
  }
  WholeDigits d;
  if (!wholeNumber(text, d) || d.count != 1) return false;
  *out = d.bytes[0];
  return true;
}

bool exponent(std::string_view text, char* out) {
  std::memcpy(out, " 00000-0", 8);
  Decimal value;
  if (!parseDecimal(text, value)) return false;
  if (value.count == 0) return true;
  long power = value.exponent + static_cast<long>(value.count);  // value = 0.d x 10^power
  if (power > 20) return false;
  if (power < -20) return true;
  WholeDigits mantissa;
  if (!roundDigits(value, static_cast<int>(5 - power), mantissa)) return false;
  if (mantissa.count > 5) {
    std::memcpy(mantissa.bytes.data(), "10000", 5);
    mantissa.count = 5;
    ++power;
  }
  if (power > 9) return false;
  if (power < -9) return true;
  out[0] = value.negative ? '-' : ' ';
  std::memset(out + 1, '0', 5 - mantissa.count);
  std::memcpy(out + 1 + (5 - mantissa.count), mantissa.bytes.data(), mantissa.count);
  out[6] = power < 0 ? '-' : '+';
  out[7] = static_cast<char>('0' + (power < 0 ? -power : power));
  return true;
}

}  // namespace columns

namespace {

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

// The sum of the checksum values of columns 1 to 68 of a line: sixteen
// bytes at a time where SSE2 is there (a byte less "0" is a digit's value
// when it is at most 9, unsigned; a "-" adds 1; four pieces add at most
// 4 x 9 in a lane, then one sum of absolute differences adds the lanes),
// the last four, or all, byte by byte.
int checksumSum(const char* line) {
  int sum = 0;
  int i = 0;
#if defined(TLE_WIDE_BYTES)
  const __m128i zeros = _mm_set1_epi8('0'), nines = _mm_set1_epi8(9), minus = _mm_set1_epi8('-'),
                ones = _mm_set1_epi8(1);
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= element_line::summedColumns; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const __m128i value = _mm_sub_epi8(bytes, zeros);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(value, nines), value);
    lanes = _mm_add_epi8(lanes,
                         _mm_add_epi8(_mm_and_si128(value, digit), _mm_and_si128(_mm_cmpeq_epi8(bytes, minus), ones)));
  }
  const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
  sum = _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8));
#endif
  for (; i < element_line::summedColumns; ++i) sum += element_line::checksumValue(static_cast<unsigned char>(line[i]));
  return sum;
}

// The same byte by byte: the reference.
int checksumSumByBytes(const char* line) {
  int sum = 0;
  for (int i = 0; i < element_line::summedColumns; ++i)
    sum += element_line::checksumValue(static_cast<unsigned char>(line[i]));
  return sum;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first byte of a field of the element line within that line.
char* fieldAt(char* line, element_line::Field field) { return line + field.first - 1; }

}  // namespace

std::optional<std::string> catalogueColumns(std::string_view text) {
  char out[5];
  if (!columns::catalogue(text, out)) return std::nullopt;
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

// The lines of the object, or why it gives none, into `lines` (a fresh
// ObjectLines), so that twoLineSet returns its one ObjectLines in place.
void fillLines(const OmmObject& object, columns::Way way, ObjectLines& lines) {
  auto index = [](Keyword k) { return static_cast<std::size_t>(k); };
  auto value = [&](Keyword k) { return object.value(k); };
  // Given, and not all blanks.
  auto given = [&](Keyword k) {
    if (!object.present[index(k)]) return false;
    const std::string_view v = value(k);
    if (!v.empty() && !isBlank(v[0])) return true;
    for (char c : v)
      if (!isBlank(c)) return true;
    return false;
  };
  auto cut = [&](Keyword k) { return object.tooLong[index(k)]; };

  const std::string_view name = value(Keyword::objectName);
  std::size_t lineEnd = 0;
  while (lineEnd < name.size() && name[lineEnd] != '\r' && name[lineEnd] != '\n' && name[lineEnd] != '\x1a') ++lineEnd;
  if (lineEnd == name.size()) lineEnd = std::string_view::npos;
  auto skip = [&](Keyword k, std::string_view why) {
    // The name to show: the name up to any line end, or the catalogue
    // number when there is no name.
    if (object.present[index(Keyword::objectName)]) {
      lines.nameLine = Text(name.substr(0, lineEnd));
    } else {
      lines.nameLine = Text(trimmed(value(Keyword::noradCatId)));
    }
    lines.badKeyword = k;
    lines.fault = why;
  };
  // Why a keyword's columns could not be written: it is missing, cut, or
  // its text says why.
  auto whyNot = [&](Keyword k) -> std::string_view {
    if (!given(k)) return {};
    if (cut(k)) return fault::tooLong;
    if (k == Keyword::epoch) {
      char scratch[epochWidth];
      return readEpoch(value(k), scratch) == EpochReading::outsideYears ? fault::epochOutOfRange : fault::notAnEpoch;
    }
    return parseDecimal(value(k)) ? fault::outOfRange : fault::notANumber;
  };
  // The keyword can be rendered: given and not cut.
  auto readable = [&](Keyword k) { return given(k) && !cut(k); };

  if (object.givenTwice) return skip(*object.givenTwice, fault::givenTwice);
  if (!object.present[index(Keyword::objectName)]) return skip(Keyword::objectName, {});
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

  // The fields every object needs, in the order their faults are named.
  using element_line::Field;
  auto angle = [&](Keyword k, Field f) { return readable(k) && columns::angle(value(k), fieldAt(line2, f), way); };
  const std::optional<Keyword> failed = [&]() -> std::optional<Keyword> {
    if (!readable(Keyword::noradCatId) ||
        !columns::catalogue(value(Keyword::noradCatId), fieldAt(line1, element_line::catalogue), way))
      return Keyword::noradCatId;
    if (!readable(Keyword::epoch) || !epochInto(value(Keyword::epoch), fieldAt(line1, element_line::epoch)))
      return Keyword::epoch;
    if (!readable(Keyword::elementSetNo) ||
        !columns::elementSet(value(Keyword::elementSetNo), fieldAt(line1, element_line::elementSet), way))
      return Keyword::elementSetNo;
    if (!angle(Keyword::inclination, element_line::inclination)) return Keyword::inclination;
    if (!angle(Keyword::raOfAscNode, element_line::node)) return Keyword::raOfAscNode;
    if (!angle(Keyword::argOfPericenter, element_line::perigee)) return Keyword::argOfPericenter;
    if (!angle(Keyword::meanAnomaly, element_line::anomaly)) return Keyword::meanAnomaly;
    if (!readable(Keyword::eccentricity) ||
        !columns::eccentricity(value(Keyword::eccentricity), fieldAt(line2, element_line::eccentricity), way))
      return Keyword::eccentricity;
    if (!readable(Keyword::meanMotion) ||
        !columns::meanMotion(value(Keyword::meanMotion), fieldAt(line2, element_line::motion), way))
      return Keyword::meanMotion;
    if (!readable(Keyword::meanMotionDot) ||
        !columns::derivative(value(Keyword::meanMotionDot), fieldAt(line1, element_line::decay), way))
      return Keyword::meanMotionDot;
    if (!readable(Keyword::revAtEpoch) ||
        !columns::revolution(value(Keyword::revAtEpoch), fieldAt(line2, element_line::revolution), way))
      return Keyword::revAtEpoch;
    // Optional numbers: their defaults when they are not given, but a
    // value given that cannot be written skips the object.
    if (given(Keyword::meanMotionDdot) &&
        (cut(Keyword::meanMotionDdot) || !columns::exponent(value(Keyword::meanMotionDdot), line1 + 44)))
      return Keyword::meanMotionDdot;
    if (given(Keyword::bstar) && (cut(Keyword::bstar) || !columns::exponent(value(Keyword::bstar), line1 + 53)))
      return Keyword::bstar;
    if (given(Keyword::ephemerisType) &&
        (cut(Keyword::ephemerisType) || !columns::ephemerisType(value(Keyword::ephemerisType), line1 + 62, way)))
      return Keyword::ephemerisType;
    return std::nullopt;
  }();
  if (failed) return skip(*failed, whyNot(*failed));
  std::memcpy(fieldAt(line2, element_line::catalogue), fieldAt(line1, element_line::catalogue),
              element_line::catalogue.width);

  if (readable(Keyword::classificationType)) {
    const std::string_view c = trimmed(value(Keyword::classificationType));
    if (c.size() == 1 && c[0] > ' ' && c[0] < 127) line1[7] = c[0];
  }
  if (readable(Keyword::objectId)) designatorColumns(trimmed(value(Keyword::objectId)), line1 + 9);

  auto sum = way == columns::Way::usual ? checksumSum : checksumSumByBytes;
  line1[element_line::checksumColumn - 1] = element_line::checksumDigit(sum(line1));
  line2[element_line::checksumColumn - 1] = element_line::checksumDigit(sum(line2));

  lines.nameLine.replaceWith(name);
  lines.line1.replaceWith(std::string_view(line1, element_line::length));
  lines.line2.replaceWith(std::string_view(line2, element_line::length));
  lines.complete = true;
}

}  // namespace

ObjectLines twoLineSet(const OmmObject& object, columns::Way way) {
  ObjectLines lines;
  fillLines(object, fast_paths::references ? columns::Way::reference : way, lines);
  return lines;
}

}  // namespace tle::omm
