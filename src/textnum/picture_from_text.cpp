// Numeric fields formed straight from a field's text or a whole number,
// where that gives the very bytes the value's picture gives; the callers
// fall back to the value's picture wherever these answer -1.
#include "textnum/picture.h"

namespace tle {

// A whole number below 2^52 has its digits exactly (generateDigits), and a
// field without decimal places drops none of them: nothing rounds, and the
// digits stand right-aligned behind blanks.
int formatWholeInField(int value, const NumericField& field, char* out) {
  if (value < 1 || field.decPlaces != 0 || field.fieldWidth != field.intPlaces || field.fieldWidth > 10) return -1;
  char digits[10];
  int count = 0;
  for (unsigned v = static_cast<unsigned>(value); v != 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  if (count > field.intPlaces) return -1;
  const int blanks = field.fieldWidth - count;
  for (int i = 0; i < blanks; ++i) out[i] = ' ';
  for (int i = 0; i < count; ++i) out[blanks + i] = digits[count - 1 - i];
  return field.fieldWidth;
}

}  // namespace tle
