// A whole number's field formed straight from its digits, where that gives
// the very bytes the value's picture gives; the caller falls back to the
// value's picture wherever it answers -1. (The fields formed from a
// field's text: picture_from_text.h.)
#include <cstdint>

#include "textnum/picture.h"

namespace tle {

// A whole number below 2^52 has its digits exactly (generateDigits), and a
// field without decimal places drops none of them: nothing rounds, and the
// digits stand right-aligned behind blanks.
int formatWholeInField(int value, const NumericField& field, char* out) {
  static constexpr std::uint64_t tens[11] = {1,       10,       100,       1000,       10000,      100000,
                                             1000000, 10000000, 100000000, 1000000000, 10000000000};
  if (value < 1 || field.decPlaces != 0 || field.fieldWidth != field.intPlaces || field.fieldWidth > 10) return -1;
  if (static_cast<std::uint64_t>(value) >= tens[field.fieldWidth]) return -1;  // more digits than places
  // From the right: the digits, then a blank wherever nothing is left.
  auto v = static_cast<unsigned>(value);
  for (int at = field.fieldWidth - 1; at >= 0; --at) {
    out[at] = v != 0 ? static_cast<char>('0' + v % 10) : ' ';
    v /= 10;
  }
  return field.fieldWidth;
}

}  // namespace tle
