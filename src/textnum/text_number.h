// Text to number: readNumber, the only way the system turns text into a
// number. It never fails: it reads the longest leading number and ignores
// the rest; a text without a number reads as 0.
//
//   "25544" -> 25544      " 1234" -> 1234     "05 23.1234567" -> 5
//   "- 5"   -> +0         "-0" -> -0          "1E" -> +0
//   "&H1F"  -> 31         "&HFFFF" -> -1      "1234567890123456789" -> +0
#pragma once

#include <string_view>

#include "textnum/extended.h"

namespace tle {

Extended readNumber(std::string_view text);

// Stores of a result into the narrower types: one more rounding, to
// nearest with ties to even. A value beyond the type's range raises 6; a
// value too small becomes zero or a subnormal without an error.
double storeDouble(Extended value);
float storeSingle(Extended value);

}  // namespace tle
