// Number to text: the system's one free format.
//
//   free-format text: sign position (blank or "-"), 16 significant digits
//   with trailing fraction zeros trimmed, exponent form "E+ddd"/"E-ddd"
//   below 0.1 and from 10^16, no "0" before a leading point, one trailing
//   blank. The string form is the same without the trailing blank.
//
//     612                -> " 612 "
//     0.5                -> " .5 "
//     -1.5               -> "-1.5 "
//     6703 / 10^7 (seven divisions, each rounded to double)
//                        -> " 6.703000000000001E-004 "
//     single nearest 0.1 -> " .1000000014901161 "
//     1e16               -> " 1E+016 "
#pragma once

#include <string_view>

#include "textnum/extended.h"
#include "textnum/text.h"

namespace tle {

// A free-format text, formed in place: 3 to 24 bytes, trailing blank
// included, and room for an end mark after it.
struct FreeText {
  char bytes[32];
  int length = 0;
  std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
};

// Forms the free-format text of value into out. False (and no text) for a
// NaN or an infinity. Allocates nothing.
bool formatFree(Extended value, FreeText& out);

// The string form (free-format text without its trailing blank) as a new
// string. Raises 6 for a NaN or an infinity.
Text numberToString(Extended value);

// The free-format text with its trailing blank (the printed form). Raises 6
// for a NaN or an infinity.
FreeText printedForm(Extended value);

}  // namespace tle
