#include "conversion/element_fields.h"

#include "textnum/extended.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"

namespace tle {

ElementFields extractFields(const LineWindow& window) {
  const Text& line1 = window.line1;
  const Text& line2 = window.line2;
  ElementFields f;

  f.elementSetText = slice(line1, 65, 4);
  f.catalogText = slice(line1, 3, 5);
  f.epochText = slice(line1, 19, 14);

  if (readNumber(leftChars(f.epochText, 2)) <= 57) {
    f.epochText = concat("1", f.epochText);
  }
  for (int p = 2; p <= 6; ++p) {
    if (p <= f.epochText.length() && f.epochText.at(p) == ' ') overwriteSlice(f.epochText, p, 1, "0");
  }

  f.decayText = slice(line1, 34, 10);
  f.inclinationText = slice(line2, 9, 8);
  f.nodeText = slice(line2, 18, 8);

  if (f.decayText.length() == 10 && f.decayText.at(10) == '0') {
    f.decayText = concat(leftChars(f.decayText, 9), "1");
  }

  f.elementSet = storeDouble(readNumber(f.elementSetText));
  f.epoch = storeDouble(readNumber(f.epochText));
  f.decay = storeSingle(readNumber(f.decayText));
  f.inclination = storeDouble(readNumber(f.inclinationText));

  f.eccentricityText = slice(line2, 27, 7);
  f.perigeeText = slice(line2, 35, 8);
  f.anomalyText = slice(line2, 44, 8);
  f.node = storeDouble(readNumber(f.nodeText));
  f.eccentricity = storeDouble(readNumber(f.eccentricityText));
  f.perigee = storeDouble(readNumber(f.perigeeText));
  f.anomaly = storeDouble(readNumber(f.anomalyText));

  // One division per character of the field, each in the extended format
  // and rounded to a double before the next.
  for (int i = 0; i < f.eccentricityText.length(); ++i) {
    f.eccentricity = storeDouble(static_cast<Extended>(f.eccentricity) / 10.0L);
  }

  f.motionText = slice(line2, 53, 11);
  f.revolutionText = slice(line2, 64, 5);
  f.motion = storeDouble(readNumber(f.motionText));
  f.revolution = storeDouble(readNumber(f.revolutionText));
  return f;
}

Text decayRateText(float decay) {
  Text s = numberToString(decay);
  std::string_view form = s.view();
  std::size_t e = form.find('E');
  if (e == std::string_view::npos) return leftChars(s, 12);
  char kept[16];
  std::size_t mantissa = e < 7 ? e : 7;
  std::string_view exponent = form.substr(e);  // "E", its sign, three digits
  form.copy(kept, mantissa);
  exponent.copy(kept + mantissa, exponent.size());
  return Text(std::string_view(kept, mantissa + exponent.size()));
}

}  // namespace tle
