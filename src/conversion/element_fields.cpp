#include "conversion/element_fields.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "conversion/block_sum.h"
#include "conversion/line_classes.h"
#include "elements/line_layout.h"
#include "textnum/extended.h"
#include "textnum/fast_paths.h"
#include "textnum/field_form.h"
#include "textnum/number_text.h"
#include "textnum/power_of_ten.h"
#include "textnum/text_number.h"
#include "textnum/wide_bytes.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

// A line's first columns, zeros after them, so that a field is cut in one
// move of a whole FieldText. Formed in moves of sixteen bytes: the last
// piece of the line is the sixteen bytes that end it (overlapping the one
// before), and the zeros after it reach into room past the width.
struct PaddedLine {
  static constexpr int width = 96;  // past the last field's column and a FieldText
  char bytes[width + 16];
  int length;
  explicit PaddedLine(std::string_view line) {
    length = line.size() < width ? static_cast<int>(line.size()) : width;
    if (length < 16) {
      std::memset(bytes, 0, sizeof bytes);
      std::memcpy(bytes, line.data(), static_cast<std::size_t>(length));
      return;
    }
    int at = 0;
    for (; at + 16 <= length; at += 16) std::memcpy(bytes + at, line.data() + at, 16);
    std::memcpy(bytes + length - 16, line.data() + length - 16, 16);
    for (at = length; at < width; at += 16) std::memset(bytes + at, 0, 16);
  }
};
static_assert(PaddedLine::width >= LineColumns::width);

// The field's columns of the line, clipped at its end.
FieldText cut(const PaddedLine& line, element_line::Field at) {
  static_assert(PaddedLine::width >= element_line::summedColumns + FieldText::capacity);
  FieldText field;
  const int from = at.first - 1;
  const int n = at.width;
  std::memcpy(field.bytes, line.bytes + from, FieldText::capacity);
  const int taken = from < line.length ? (line.length - from < n ? line.length - from : n) : 0;
  field.length = static_cast<std::uint8_t>(taken);
  return field;
}

// The epoch's columns of line 1: years 57 and below get a "1" in front (they
// are 20xx, and the epoch reads as years since 1900), then blanks at
// positions 2 to 6 become "0".
FieldText normalisedEpoch(FieldText epoch, bool& centuryAdded) {
  // Two digits read as their own number; anything else as readNumber reads it.
  const std::string_view year = epoch.view().substr(0, 2);
  const bool twoDigits = year.size() == 2 && year[0] >= '0' && year[0] <= '9' && year[1] >= '0' && year[1] <= '9';
  centuryAdded = twoDigits ? (year[0] - '0') * 10 + (year[1] - '0') <= 57 : readNumber(year) <= 57;
  if (centuryAdded) {
    std::memmove(epoch.bytes + 1, epoch.bytes, FieldText::capacity - 1);
    epoch.bytes[0] = '1';
    ++epoch.length;
  }
  for (int p = 2; p <= 6 && p <= epoch.length; ++p) {
    if (epoch.bytes[p - 1] == ' ') epoch.bytes[p - 1] = '0';
  }
  return epoch;
}

// The decay rate's columns of line 1, a final "0" turned into "1".
FieldText normalisedDecay(FieldText decay) {
  constexpr int width = element_line::decay.width;
  if (decay.length == width && decay.bytes[width - 1] == '0') decay.bytes[width - 1] = '1';
  return decay;
}

// Two lines of any length, each copied with zeros after it: the reference
// way, for every window.
struct PaddedLines {
  PaddedLine line1;
  PaddedLine line2;
  PaddedLines(const LineWindow& w) : line1(w.line1.view()), line2(w.line2.view()) {}
  FieldText cutField(element_line::Field at) const { return cut(at.line == 1 ? line1 : line2, at); }
  FieldForm formOf(const FieldText& text, element_line::Field) const { return fieldFormOf(text.bytes, text.length); }
  int fieldSums() const {
    return widthDigitSum(line1.bytes, line1FieldColumns) + widthDigitSum(line2.bytes, line2FieldColumns);
  }
};

// Two whole element lines, read where they stand. A field is its sixteen
// bytes from its first column (the text's readable bytes reach past the
// line: Text::readableBytes), its length its width; its form comes from the
// classes of the whole line's bytes, found once for the line in five
// pieces of sixteen instead of once for each field. The same texts, forms
// and sums as PaddedLines gives for such lines: the bytes of a FieldText
// past its length hold no meaning, and a form is made of the same bits.
class WholeLines {
 public:
  explicit WholeLines(const LineWindow& w)
      : line1_(w.line1.data()), line2_(w.line2.data()), classes2_(classifyLine(line2_)) {}
  static bool fit(const LineWindow& w) {
    return w.line1.length() == element_line::length && w.line2.length() == element_line::length;
  }
  FieldText cutField(element_line::Field at) const {
    static_assert(Text::readableBytes >= element_line::summedColumns + FieldText::capacity);
    FieldText field;
    std::memcpy(field.bytes, (at.line == 1 ? line1_ : line2_) + at.first - 1, FieldText::capacity);
    field.length = static_cast<std::uint8_t>(at.width);
    return field;
  }
  // The forms of line 2's fields from its classes; line 1's one by one.
  FieldForm formOf(const FieldText& text, element_line::Field at) const {
    if (at.line == 1) return fieldFormOf(text.bytes, text.length);
    auto bits = [&](LineClasses::Class k) { return classes2_.columns(k, at.first, at.width); };
    return fieldFormOfClasses(at.width, bits(LineClasses::digit), bits(LineClasses::zero), bits(LineClasses::point),
                              bits(LineClasses::blank));
  }
  int fieldSums() const {
    return lineDigitSums(line1_, line1FieldColumns).fields + lineDigitSums(line2_, line2FieldColumns).fields;
  }

 private:
  const char* line1_;
  const char* line2_;
  LineClasses classes2_;
};

// Every field of line 2 starts after column 1 and ends within 16 columns.
static_assert(element_line::inclination.first > 1 && element_line::inclination.width <= 16 &&
              element_line::revolution.width <= 16 && element_line::motion.width <= 16);

// The fields of both lines.
template <typename Lines>
ElementFields extractFrom(const Lines& lines, FieldNumbers numbers, int fieldColumnSums) {
  namespace at = element_line;
  bool centuryAdded = false;
  ElementFields f;
  f.catalogText = lines.cutField(at::catalogue);
  f.epochText = normalisedEpoch(lines.cutField(at::epoch), centuryAdded);
  f.decayText = normalisedDecay(lines.cutField(at::decay));
  f.elementSetText = lines.cutField(at::elementSet);
  f.inclinationText = lines.cutField(at::inclination);
  f.nodeText = lines.cutField(at::node);
  f.eccentricityText = lines.cutField(at::eccentricity);
  f.perigeeText = lines.cutField(at::perigee);
  f.anomalyText = lines.cutField(at::anomaly);
  f.motionText = lines.cutField(at::motion);
  f.revolutionText = lines.cutField(at::revolution);

  // The forms of the fields whose block line may come from their text; the
  // epoch's as normalised, from its own text.
  f.elementSetText.form = lines.formOf(f.elementSetText, at::elementSet);
  f.epochText.form = fieldFormOf(f.epochText.bytes, f.epochText.length);
  f.inclinationText.form = lines.formOf(f.inclinationText, at::inclination);
  f.nodeText.form = lines.formOf(f.nodeText, at::node);
  f.eccentricityText.form = lines.formOf(f.eccentricityText, at::eccentricity);
  f.perigeeText.form = lines.formOf(f.perigeeText, at::perigee);
  f.anomalyText.form = lines.formOf(f.anomalyText, at::anomaly);
  f.motionText.form = lines.formOf(f.motionText, at::motion);
  f.revolutionText.form = lines.formOf(f.revolutionText, at::revolution);

  // The stores in the order of the fields' reading: the first that raises
  // is the one reported.
  const bool deferPlain = numbers == FieldNumbers::asNeeded;
  auto number = [&](const FieldText& text, ElementFields::Unread bit) {
    if (deferPlain && text.form.plain) {
      f.unread |= bit;
      return 0.0;
    }
    return storeDouble(readFieldNumber(text.bytes, text.form));
  };
  f.elementSet = number(f.elementSetText, ElementFields::elementSetUnread);
  f.epoch = number(f.epochText, ElementFields::epochUnread);
  f.decay = storeSingle(readFieldNumber(f.decayText.bytes, f.decayText.length));
  f.inclination = number(f.inclinationText, ElementFields::inclinationUnread);
  f.node = number(f.nodeText, ElementFields::nodeUnread);
  f.eccentricity = storeDouble(readFieldNumber(f.eccentricityText.bytes, f.eccentricityText.form));
  f.perigee = number(f.perigeeText, ElementFields::perigeeUnread);
  f.anomaly = number(f.anomalyText, ElementFields::anomalyUnread);

  // One division per character of the field, each in the extended format
  // and rounded to a double before the next (tenthOfStored).
  if (fast_paths::references) [[unlikely]] {
    for (int i = 0; i < f.eccentricityText.length; ++i) f.eccentricity = tenthOfStoredExtended(f.eccentricity);
  } else {
    for (int i = 0; i < f.eccentricityText.length; ++i) f.eccentricity = tenthOfStored(f.eccentricity);
  }

  f.motion = number(f.motionText, ElementFields::motionUnread);
  f.revolution = number(f.revolutionText, ElementFields::revolutionUnread);

  // The fields' columns as cut above: a field clipped at the end of its
  // line adds the bytes it has, as its text would. The epoch's blanks made
  // "0" add nothing before or after; its century digit "1" adds 1.
  // The scanner may have found them with the line checksums.
  const int lineSums = fieldColumnSums != unknownFieldSums ? fieldColumnSums : lines.fieldSums();
  f.fieldTextSum = lineSums + (centuryAdded ? 1 : 0);
  return f;
}

}  // namespace

double tenthOfStoredExtended(double value) { return storeDouble(static_cast<Extended>(value) / 10.0L); }

float decayOfStandardColumns(const char* columns) {
  std::uint64_t digits;
  std::memcpy(&digits, columns + 2, sizeof digits);
  digits = eightDigits(digits & 0x0F0F0F0F0F0F0F0Fu);
  if (digits % 10 == 0) ++digits;  // the final "0" made "1"
  const Extended magnitude = static_cast<Extended>(digits) / 1e8L;
  return storeSingle(columns[0] == '-' ? -magnitude : magnitude);
}

double fieldNumber(const FieldText& text) {
  static_assert(FieldText::capacity >= fieldNumberRoom);
  return storeDouble(readFieldNumber(text.bytes, text.length));
}

ElementFields extractFields(const LineWindow& window, FieldNumbers numbers, int fieldColumnSums) {
  if (fast_paths::references) [[unlikely]]
    return extractFrom(PaddedLines(window), FieldNumbers::all, fieldColumnSums);
  if (WholeLines::fit(window)) return extractFrom(WholeLines(window), numbers, fieldColumnSums);
  return extractFrom(PaddedLines(window), numbers, fieldColumnSums);
}

ElementFields extractFieldsPadded(const LineWindow& window, FieldNumbers numbers, int fieldColumnSums) {
  return extractFrom(PaddedLines(window), numbers, fieldColumnSums);
}

// The string form's parts found from the layout's own choice of form
// (inExponentForm) rather than looked for; each piece moved in sixteen
// bytes, which FieldText and FreeText both have room for.
FieldText decayRateTextOfLayout(float decay) {
  DecimalDigits digits;
  if (!generateDigits(decay, digits)) raiseError(code::overflow);
  FreeText printed;
  layoutFree(digits, printed);
  const int formLength = printed.length - 1;  // the string form: without the trailing blank
  FieldText kept;
  static_assert(sizeof printed.bytes >= 16 + 16 && FieldText::capacity >= 16);
  if (!inExponentForm(digits)) {
    std::memcpy(kept.bytes, printed.bytes, 16);
    kept.length = static_cast<std::uint8_t>(formLength < 12 ? formLength : 12);
    return kept;
  }
  const int x = shownExponent(digits);
  const int exponentLength = x >= 1000 || x <= -1000 ? 6 : 5;  // "E", its sign, three digits (four beyond)
  const int e = formLength - exponentLength;
  const int mantissa = e < 7 ? e : 7;
  std::memcpy(kept.bytes, printed.bytes, 16);
  std::memcpy(kept.bytes + mantissa, printed.bytes + e, 8);  // mantissa + 8 <= 16
  kept.length = static_cast<std::uint8_t>(mantissa + exponentLength);
  return kept;
}

// Every decay rate but the largest and zero is in the exponent form: its
// text is then placed straight from the digits' whole number W, without
// the whole layout that is then cut, nor W written out. The layout writes
// the sign, the first digit, a point and the other digits with the zeros
// that end them trimmed (the point too when none is left), then the
// exponent; of the part before it the block keeps 7 characters, so the
// point and at most four digits after it: the first five digits of W,
// and whether any digit after them is not "0".
FieldText decayRateText(float decay) {
  WholeDigits whole;
  if (!generateWholeDigits(decay, whole)) raiseError(code::overflow);
  if (!inExponentForm(whole) || whole.count < 16) return decayRateTextOfLayout(decay);
  // The count is 16, or 17 when the rounding reached 10^16.
  const std::uint64_t first = whole.count == 16 ? whole.whole / 100000000000u : whole.whole / 1000000000000u;
  const bool moreAfter = whole.count == 16 ? whole.whole % 100000000000u != 0 : whole.whole % 1000000000000u != 0;
  const auto five = static_cast<std::uint32_t>(first);  // 10000 to 99999
  const std::uint32_t four = five % 10000;
  // The four digits after the first as one word, put together in a
  // register from their two pairs and stored once (a load of four bytes
  // over two stores of two would wait for both to reach the cache).
  std::uint16_t high, low;
  std::memcpy(&high, digitPairs + 2 * (four / 100), 2);
  std::memcpy(&low, digitPairs + 2 * (four % 100), 2);
  const std::uint32_t after = high | std::uint32_t{low} << 16;
  int last = 4;  // the last of the five that is not a trimmed zero
  if (!moreAfter && four % 10 == 0) last = four == 0 ? 0 : four % 1000 == 0 ? 1 : four % 100 == 0 ? 2 : 3;
  FieldText kept;
  static_assert(FieldText::capacity >= 7 + 6);
  kept.bytes[0] = whole.sign;
  kept.bytes[1] = static_cast<char>('0' + five / 10000);
  int length = 2;
  if (last >= 1) {
    kept.bytes[2] = '.';
    std::memcpy(kept.bytes + 3, &after, 4);
    length = 3 + last;
  }
  const int x = shownExponent(whole);
  const int magnitude = x >= 0 ? x : -x;
  char* exponent = kept.bytes + length;
  exponent[0] = 'E';
  exponent[1] = x >= 0 ? '+' : '-';
  // Three digits: a single's exponent, subnormals included (at most
  // FLT_MANT_DIG decades below the smallest normal), is below 100.
  static_assert(FLT_MAX_10_EXP < 100 && FLT_MIN_10_EXP - FLT_MANT_DIG > -99);
  exponent[2] = '0';
  std::memcpy(exponent + 3, digitPairs + 2 * magnitude, 2);
  kept.length = static_cast<std::uint8_t>(length + 5);
  return kept;
}

namespace {

// The digit sum of each number below 100.
constexpr auto pairSums = [] {
  std::array<unsigned char, 100> sums{};
  for (int n = 0; n < 100; ++n) sums[static_cast<std::size_t>(n)] = static_cast<unsigned char>(n / 10 + n % 10);
  return sums;
}();

// The two digits of n (below 100) as the low 16 bits of a word, the first
// in the low byte.
inline std::uint64_t pairWord(unsigned n) {
  std::uint16_t pair;
  std::memcpy(&pair, digitPairs + 2 * n, 2);
  return pair;
}

// decayRateText placed and summed byte by byte: where the digits do not
// come in the exponent form of 16 or 17 digits.
[[gnu::noinline]] int placeDecayByLayout(float decay, char* out) {
  const FieldText text = decayRateText(decay);
  std::memset(out, ' ', standardDecayPlaces + 1);
  std::memcpy(out + standardDecayPlaces - text.length, text.bytes, text.length);
  int sum = 0;
  for (int i = 0; i < text.length; ++i) sum += blockSumValue(static_cast<unsigned char>(text.bytes[i]));
  return sum;
}

}  // namespace

namespace {

// The first five significant digits of a single from 10^-8 to below 0.01
// (whose string form is in the exponent form), as
// a whole number from 10000 to 99999, and the decimal exponent x of the
// first: the magnitude is m * 2^-s (m of 24 bits), so its digits scaled
// by 10^(4 - x) are m * 10^(4 - x) / 2^s, a whole number and a fraction
// of s bits, found exactly. decayRateText takes the first five of the 16
// digits the generator rounds to (within 0.51 of a unit of the 16th, see
// number_text.h) and whether any after them is not "0": with the fraction
// at least 2^-33 from 0 and from 1 (a unit of the 16th digit is 10^-11
// here), those are the five found and "yes". False for any other value,
// which then goes to the generator.
bool firstFiveDigits(float magnitude, unsigned& five, int& x) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 23);  // the sign bit is clear
  if (biased == 0 || biased >= 127) return false;    // zero, subnormal, 1 or more
  const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
  const int s = 127 + 23 - biased;  // 24 to 149
  if (s > 60) return false;         // below 2^-37
  // x: 10^x <= m * 2^-s < 10^(x + 1), from an estimate by the binary
  // exponent (m * 2^-s is at least 2^(23 - s)); m * 10^(4 - x) is below
  // 2^24 * 10^12 < 2^64 for x from -8.
  int e = static_cast<int>((static_cast<std::int64_t>(23 - s) * 1292913986) >> 32);  // floor((23 - s) log10 2)
  const std::uint64_t one = std::uint64_t{1} << s;
  while (e < 0 && m * wholePowersOfTen[-e - 1] >= one) ++e;  // at least 10^(e + 1)
  if (e > -2 || e < -8 || m * wholePowersOfTen[-e] < one) return false;
  const std::uint64_t scaled = m * wholePowersOfTen[4 - e];
  const std::uint64_t whole = scaled >> s;
  const std::uint64_t fraction = scaled & (one - 1);
  const std::uint64_t margin = one >> 33;
  if (fraction < margin || fraction > one - margin || whole < 10000 || whole > 99999) return false;
  five = static_cast<unsigned>(whole);
  x = e;
  return true;
}

}  // namespace

namespace {

[[gnu::noinline]] int eccentricitySumByDigits(double value) {
  WholeDigits whole;
  generateWholeDigits(value, whole);  // finite: never fails
  BlockSum sum;
  sum.addStringForm(whole);
  return sum.blockSum;
}

// The powers of five up to 5^22, each below 2^52.
constexpr auto powersOfFive = [] {
  std::array<std::uint64_t, 23> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

}  // namespace

// The value v = M * 2^-s (M of 53 bits) is close to t = digits * 10^-7,
// whose first digit stands at 10^x with x = n - 8 for n digits. The
// generator rounds v * 10^(15 - x) to a whole number W (number_text.h,
// with an error far below 2^-8). Here that product is found exactly, as
// M * 5^q / 2^(s - q) with q = 15 - x: a product of two 64-bit numbers, its
// whole part and its fraction; W is the whole part rounded where the
// fraction is not within 2^-8 of a half, and W against W0 = digits * 10^(16
// - n), the digits of t: W = W0 + d. With |d| at most 9 the digit sum of W
// is that of `digits` and d (d >= 0), or of digits - 1, 16 - n - 1 nines
// and 10 + d (d < 0). The string form adds its exponent's "-" (1) and
// digit where it is in the exponent form (x <= -2). Whole numbers alone,
// so that the way taken is the same wherever the program runs; the digit
// sums and the count from the digits' values in a word, by a
// multiplication and a count of zero bits.
int standardEccentricitySum(std::uint64_t sevenDigits, double value) {
  const auto digits = static_cast<std::uint32_t>(eightDigits(sevenDigits));
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>(bits >> 52);  // a positive value
  const int s = 1075 - biased;
  if (digits == 0 || biased == 0 || biased >= 1023) return eccentricitySumByDigits(value);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int n = 8 - std::countr_zero(sevenDigits) / 8;  // the first digit other than "0" on
  const int x = n - 8;
  const int q = 15 - x;  // 16 to 22
  const int t = s - q;   // the product's fraction bits
  if (t < 9 || t > 63) return eccentricitySumByDigits(value);
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(m) * powersOfFive[static_cast<std::size_t>(q)];  // below 2^105
  const auto whole = static_cast<std::uint64_t>(product >> t);
  const std::uint64_t fraction = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << t) - 1);
  const std::uint64_t half = std::uint64_t{1} << (t - 1), margin = std::uint64_t{1} << (t - 8);
  if (fraction > half - margin && fraction < half + margin) return eccentricitySumByDigits(value);
  const std::uint64_t rounded = whole + (fraction > half ? 1 : 0);
  const auto d = static_cast<std::int64_t>(rounded - digits * wholePowersOfTen[16 - n]);
  if (d < -9 || d > 9 || rounded < wholePowersOfTen[15]) return eccentricitySumByDigits(value);
  // The digits' sum; digits - 1 has the last digit other than "0" one less
  // and a 9 for each "0" after it.
  const auto sum = static_cast<int>((sevenDigits * 0x0101010101010101u) >> 56);
  const int digitSum =
      d >= 0 ? sum + static_cast<int>(d)
             : sum - 1 + 9 * (std::countl_zero(sevenDigits) / 8) + 9 * (16 - n - 1) + 10 + static_cast<int>(d);
  return digitSum + (x <= -2 ? 1 - x : 0);
}

int placeStandardDecay(const char* columns, char* out) {
  const float decay = decayOfStandardColumns(columns);
  unsigned five;
  int x;
  if (!firstFiveDigits(std::fabs(decay), five, x)) return placeDecayByLayout(decay, out);
  // As decayRateText with digits after the first five: the sign, the
  // first digit, the point, four digits, "E", the exponent's sign and three
  // digits (the first "0": x is below 100 in magnitude), right-aligned in
  // the 15 places after three blanks; the 16th a blank.
  const unsigned first = five / 10000, four = five % 10000;
  const unsigned high = four / 100, low = four % 100;
  const bool negative = std::signbit(decay);
  const auto magnitude = static_cast<unsigned>(-x);  // x is negative
  const std::uint64_t front = 0x0000000000202020u | static_cast<std::uint64_t>(negative ? '-' : ' ') << 24 |
                              std::uint64_t{'0' + first} << 32 | std::uint64_t{'.'} << 40 | pairWord(high) << 48;
  const std::uint64_t back = pairWord(low) | std::uint64_t{'E'} << 16 | std::uint64_t{'-'} << 24 |
                             std::uint64_t{'0'} << 32 | pairWord(magnitude) << 40 | std::uint64_t{' '} << 56;
  static_assert(standardDecayPlaces + 1 == 16);
  std::memcpy(out, &front, 8);
  std::memcpy(out + 8, &back, 8);
  return (negative ? 1 : 0) + static_cast<int>(first) + pairSums[high] + pairSums[low] + 1 + pairSums[magnitude];
}

}  // namespace tle
