// Number to text: the system's one free format.
//
// Every number that is shown or compared without a picture is written in
// the free format, and the picture formatter starts from it. A value (a
// single, a double or a 16-bit integer, widened exactly to the extended
// format) is written with 16 significant decimal digits:
//
//   free-format text: a sign position (blank, or "-" for a negative value),
//                     the body, one trailing blank; 3 to 24 bytes.
//   string form:      the free-format text without its trailing blank.
//   printed form:     the free-format text, trailing blank included, as it
//                     is written to the screen or a file.
//
// The body, with D the number of digits, E their exponent (the value is
// the digits read as a whole number times 10^E) and X = E + D - 1 the
// decimal exponent of the first digit:
//
//   E = 0                 the digits                       " 612", "-612"
//   E < 0, -E <= 16, D > -E
//                         digits "." digits                " 123.456"
//   E < 0, D = -E = 16    "." digits, no "0" in front      " .5"
//   E > 0, or -E > 16     exponent form: first digit "." other digits
//                         "E" sign and |X| in three digits " 9.765625E-004"
//                                                          " 1E+016"
//   Then the zeros that end the digits after a point are trimmed, and the
//   point too when no digit is left after it (" 1E-007", never
//   " 1.E-007"); a text without a point keeps its zeros (" 100").
//
// So: zero (of either sign) is " 0"; whole numbers below 2^52 show all
// their digits exactly; values from 10^15 to below 10^16 show 16 digits
// and no point; from 0.1 to below 10^15 a point and the fraction; below 0.1
// and from 10^16 on the exponent form. The longest string form has 23
// bytes (" 6.703000000000001E-004"), the longest printed form 24.
//
// The 16 digits (generateDigits):
//   1. NaN or infinity: no digits. Zero, and any encoding that is not a
//      normal extended number, is " 0".
//   2. a = |value| = s * 2^e, 1 <= s < 2.
//   3. k = e * log10(2) rounded to a whole number (log10(2) rounded to 64
//      bits): the decimal exponent of a is k or k - 1.
//   4. 0 <= k <= 15 and a whole: the digits of a, exactly, E = 0.
//   5. Otherwise E = k - 15, 10^(15-k) = m * 2^q from powerOfTen,
//      y = (s * m rounded to 64 bits) * 2^(e+q); one correction step: above
//      10^16 divide by 10 (E + 1), below 10^15 multiply by 10 (E - 1); round
//      y to a whole number, ties to even (16 digits, 17 at 10^16).
//   With the exact table of powers (magnitudes from 2^-11 to below 2^52)
//   these are the exactly rounded 16 digits except within about one part in
//   10^19 of a tie; with a computed power the 16th digit carries that
//   power's error (see power_of_ten.h).
//
//     0, -0                   -> " 0 "
//     612                     -> " 612 "
//     0.5; -0.5               -> " .5 "; "-.5 "
//     -1.5                    -> "-1.5 "
//     1/3 (double)            -> " .3333333333333333 "
//     0.1 (double)            -> " .1 "
//     0.1 (single)            -> " .1000000014901161 "
//     0.09 (double)           -> " 9E-002 "
//     6703 / 10^7 (seven divisions, each rounded to double)
//                             -> " 6.703000000000001E-004 "
//     1e-8 (single)           -> " 9.99999993922529E-009 "
//     1234567890123456.5      -> " 1234567890123456 " (ties to even)
//     562949953421311.5       -> " 562949953421311.5 "
//     2^53                    -> " 9007199254740992 "
//     1e16                    -> " 1E+016 "
//     largest double          -> " 1.797693134862316E+308 "
//     smallest double         -> " 4.940656458412465E-324 "
//
// The conversion allocates nothing; only numberToString makes a string.
// Every computation assumes the system's arithmetic mode (64-bit
// significand, round to nearest, ties to even).
#pragma once

#include <cstdint>
#include <string_view>

#include "textnum/extended.h"
#include "textnum/field_form.h"
#include "textnum/text.h"

namespace tle {

// A free-format text, formed in place: 3 to 24 bytes, trailing blank
// included, followed by an end mark (a zero byte).
struct FreeText {
  char bytes[32] = {};  // zeros past the length until written: read in pieces of sixteen
  int length = 0;
  std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
  // The string form: the text without its trailing blank.
  std::string_view stringForm() const { return {bytes, static_cast<std::size_t>(length - 1)}; }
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

// The printed form of the whole number a text of blanks and digits reads
// as (readNumber), written from the text at out (at least 32 bytes of
// room) without the value: a blank, its digits without leading zeros, a
// blank. For a number from 1 with at most 15 digits, whose digits the
// free format shows exactly; returns the count of bytes, or -1, having
// written nothing, for any other text. The text's buffer holds
// fieldFormRoom readable bytes.
//   " 999" -> " 999 "     "0042" -> " 42 "     "   0", "1.5", "-3" -> -1
int printedFormOfWholeText(const char* text, int length, char* out);
// The same with the text's form (fieldFormOf of the text), found before.
int printedFormOfWholeText(const char* text, const FieldForm& form, char* out);

// The digits behind the free format, for the layout and for tests.
struct DecimalDigits {
  char sign = ' ';       // blank, or "-" for a negative value
  char digits[17] = {};  // 1 to 17 digits, no leading zero ("0" for zero)
  int count = 0;
  int exponent = 0;  // E: the value is the digits times 10^E
};

// The 16 significant digits of value (17 when the rounding reaches 10^16;
// whole numbers below 2^52 exactly). False for a NaN or an infinity.
bool generateDigits(Extended value, DecimalDigits& out);
// The same for a double or a single, widened exactly: the same digits as
// generateDigits of the value widened to the extended format.
bool generateDigits(double value, DecimalDigits& out);
bool generateDigits(float value, DecimalDigits& out);

// The two digits of each number below 100, "00" to "99".
inline constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The same digits as their whole number: the value is sign, whole and
// then exponent zeros (whole < 10^17 has count digits, 1 for zero). What
// generateDigits writes out.
struct WholeDigits {
  char sign = ' ';
  std::uint64_t whole = 0;
  int count = 1;
  int exponent = 0;
};
bool generateWholeDigits(Extended value, WholeDigits& out);
bool generateWholeDigits(double value, WholeDigits& out);
bool generateWholeDigits(float value, WholeDigits& out);

// The free-format text of the digits generateDigits gave: formatFree is
// generateDigits and then this layout.
void layoutFree(const DecimalDigits& digits, FreeText& out);

// Whether the layout writes the digits in the exponent form (E > 0, or
// -E > 16), and the exponent it then shows (X, that of the first digit).
constexpr bool inExponentForm(const DecimalDigits& d) { return d.exponent > 0 || -d.exponent > 16; }
constexpr int shownExponent(const DecimalDigits& d) { return d.exponent + d.count - 1; }
constexpr bool inExponentForm(const WholeDigits& d) { return d.exponent > 0 || -d.exponent > 16; }
constexpr int shownExponent(const WholeDigits& d) { return d.exponent + d.count - 1; }

}  // namespace tle
