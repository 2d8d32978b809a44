#include "conversion/element_fields.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "conversion/block_sum.h"
#include "elements/line_layout.h"
#include "textnum/extended.h"
#include "textnum/field_form.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"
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
FieldText normalisedEpoch(const PaddedLine& line1, bool& centuryAdded) {
  FieldText epoch = cut(line1, element_line::epoch);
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
FieldText normalisedDecay(const PaddedLine& line1) {
  constexpr int width = element_line::decay.width;
  FieldText decay = cut(line1, element_line::decay);
  if (decay.length == width && decay.bytes[width - 1] == '0') decay.bytes[width - 1] = '1';
  return decay;
}

}  // namespace

double tenthOfStored(double value) {
#if FLT_EVAL_METHOD == 0
  const double magnitude = std::fabs(value);
  if (magnitude >= tenthInDoubleFrom && magnitude <= DBL_MAX) return value / 10.0;
#endif
  return storeDouble(static_cast<Extended>(value) / 10.0L);
}

double fieldNumber(const FieldText& text) {
  static_assert(FieldText::capacity >= fieldNumberRoom);
  return storeDouble(readFieldNumber(text.bytes, text.length));
}

ElementFields extractFields(const LineWindow& window, FieldNumbers numbers, int fieldColumnSums) {
  const PaddedLine line1(window.line1.view());
  const PaddedLine line2(window.line2.view());
  bool centuryAdded = false;
  ElementFields f;
  f.catalogText = cut(line1, element_line::catalogue);
  f.epochText = normalisedEpoch(line1, centuryAdded);
  f.decayText = normalisedDecay(line1);
  f.elementSetText = cut(line1, element_line::elementSet);
  f.inclinationText = cut(line2, element_line::inclination);
  f.nodeText = cut(line2, element_line::node);
  f.eccentricityText = cut(line2, element_line::eccentricity);
  f.perigeeText = cut(line2, element_line::perigee);
  f.anomalyText = cut(line2, element_line::anomaly);
  f.motionText = cut(line2, element_line::motion);
  f.revolutionText = cut(line2, element_line::revolution);

  // The stores in the order of the fields' reading: the first that raises
  // is the one reported.
  const bool deferPlain = numbers == FieldNumbers::asNeeded;
  auto number = [&](FieldText& text, ElementFields::Unread bit) {
    text.form = fieldFormOf(text.bytes, text.length);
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
  f.eccentricityText.form = fieldFormOf(f.eccentricityText.bytes, f.eccentricityText.length);
  f.eccentricity = storeDouble(readFieldNumber(f.eccentricityText.bytes, f.eccentricityText.form));
  f.perigee = number(f.perigeeText, ElementFields::perigeeUnread);
  f.anomaly = number(f.anomalyText, ElementFields::anomalyUnread);

  // One division per character of the field, each in the extended format
  // and rounded to a double before the next (tenthOfStored).
  for (int i = 0; i < f.eccentricityText.length; ++i) f.eccentricity = tenthOfStored(f.eccentricity);

  f.motion = number(f.motionText, ElementFields::motionUnread);
  f.revolution = number(f.revolutionText, ElementFields::revolutionUnread);

  // The fields' columns as cut above: a field clipped at the end of its
  // line adds the bytes it has, as its text would. The epoch's blanks made
  // "0" add nothing before or after; its century digit "1" adds 1.
  // The scanner may have found them with the line checksums.
  const int lineSums = fieldColumnSums != unknownFieldSums ? fieldColumnSums
                                                           : widthDigitSum(line1.bytes, line1FieldColumns) +
                                                                 widthDigitSum(line2.bytes, line2FieldColumns);
  f.fieldTextSum = lineSums + (centuryAdded ? 1 : 0);
  return f;
}

// The string form's parts found from the layout's own choice of form
// (inExponentForm) rather than looked for; each piece moved in sixteen
// bytes, which FieldText and FreeText both have room for.
FieldText decayRateText(float decay) {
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

}  // namespace tle
