#include "conversion/element_fields.h"

#include "textnum/extended.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"

namespace tle {

namespace {

// Columns 19 to 32 of line 1: years 57 and below get a "1" in front (they
// are 20xx, and the epoch reads as years since 1900), then blanks at
// positions 2 to 6 become "0".
Text normalisedEpoch(const Text& line1) {
  Text epoch = slice(line1, 19, 14);
  if (readNumber(epoch.view().substr(0, 2)) <= 57) epoch = concat("1", epoch);
  for (int p = 2; p <= 6; ++p) {
    if (p <= epoch.length() && epoch.at(p) == ' ') overwriteSlice(epoch, p, 1, "0");
  }
  return epoch;
}

// Columns 34 to 43 of line 1, a final "0" turned into "1".
Text normalisedDecay(const Text& line1) {
  Text decay = slice(line1, 34, 10);
  if (decay.length() == 10 && decay.at(10) == '0') decay = concat(leftChars(decay, 9), "1");
  return decay;
}

}  // namespace

ElementFields extractFields(const LineWindow& window) {
  const Text& line1 = window.line1;
  const Text& line2 = window.line2;
  ElementFields f{
      .catalogText = slice(line1, 3, 5),
      .epochText = normalisedEpoch(line1),
      .decayText = normalisedDecay(line1),
      .elementSetText = slice(line1, 65, 4),
      .inclinationText = slice(line2, 9, 8),
      .nodeText = slice(line2, 18, 8),
      .eccentricityText = slice(line2, 27, 7),
      .perigeeText = slice(line2, 35, 8),
      .anomalyText = slice(line2, 44, 8),
      .motionText = slice(line2, 53, 11),
      .revolutionText = slice(line2, 64, 5),
  };

  f.elementSet = storeDouble(readNumber(f.elementSetText));
  f.epoch = storeDouble(readNumber(f.epochText));
  f.decay = storeSingle(readNumber(f.decayText));
  f.inclination = storeDouble(readNumber(f.inclinationText));
  f.node = storeDouble(readNumber(f.nodeText));
  f.eccentricity = storeDouble(readNumber(f.eccentricityText));
  f.perigee = storeDouble(readNumber(f.perigeeText));
  f.anomaly = storeDouble(readNumber(f.anomalyText));

  // One division per character of the field, each in the extended format
  // and rounded to a double before the next.
  for (int i = 0; i < f.eccentricityText.length(); ++i) {
    f.eccentricity = storeDouble(static_cast<Extended>(f.eccentricity) / 10.0L);
  }

  f.motion = storeDouble(readNumber(f.motionText));
  f.revolution = storeDouble(readNumber(f.revolutionText));
  return f;
}

Text decayRateText(float decay) {
  const FreeText printed = printedForm(decay);
  const std::string_view form = printed.stringForm();
  std::size_t e = form.find('E');
  if (e == std::string_view::npos) return Text(form.substr(0, 12));
  char kept[16];
  std::size_t mantissa = e < 7 ? e : 7;
  std::string_view exponent = form.substr(e);  // "E", its sign, three digits
  form.copy(kept, mantissa);
  exponent.copy(kept + mantissa, exponent.size());
  return Text(std::string_view(kept, mantissa + exponent.size()));
}

}  // namespace tle
