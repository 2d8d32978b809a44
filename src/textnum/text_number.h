// Text to number: readNumber, the only way the system turns text into a
// number.
//
// readNumber never fails and never raises an error. It reads the longest
// leading number of the text and ignores the rest; a text that does not
// begin with a number (after the skipped bytes below) reads as +0. Where
// the scan stops is part of the result: a blank ends a number like any
// other byte that cannot continue it.
//
// 1. Leading blanks (32), tabs (9) and line feeds (10) are skipped; a
//    carriage return (13) is not. Then "&" starts the radix form, anything
//    else the decimal form. Nothing left reads as +0.
//
// 2. Decimal form: an optional "+" or "-" directly followed by digits, an
//    optional "." and fraction digits, an optional exponent.
//    - No digit at all (before or after the point): +0, whatever the sign.
//    - More than maxDecimalDigits (18) digits in all, leading zeros and
//      fraction digits counted: +0. Up to 18 digits are exact as a whole
//      number M; the value is M * 10^e with e = -(fraction digits).
//    - Exponent: "E", "e", "D" or "d" right after the digits (or the
//      point), an optional sign, and at least one digit; otherwise +0. The
//      digits are accumulated and must not pass maxExponentDigits (324)
//      while they are read; the resulting decimal exponent e must lie in
//      -306..306 (exponentLimit); otherwise +0.
//    - Value: 10^|e| = m * 2^q from powerOfTen; M * m (e >= 0) or M / m
//      (e < 0) rounded once to a 64-bit significand, ties to even, then
//      scaled by 2^q or 2^-q (exact). Without an exponent letter |e| <= 18
//      and the power is exact, so the result is the text's exact value
//      rounded once to 64 bits.
//    - A "-" with digits gives -r; with M = 0 that is -0.
//
// 3. Radix form: "&" and a radix letter, either case: "H" 16, "O" or "Q" 8,
//    "B" 2; any other byte (or none) means 8 and is not consumed. Digits are
//    "0"-"9" and "A"-"Z" (either case, 10..35) below the radix. No digit, or
//    a value passing 65535 while it is accumulated, gives 0; otherwise the
//    16-bit value read as two's complement (32768..65535 -> -32768..-1).
//    No sign is accepted.
//
//   "25544" -> 25544        " 1234" -> 1234        "05 23.1234567" -> 5
//   "5."    -> 5            "5.5.5" -> 5.5         ".000000000000000001" -> 1e-18
//   "- 5"   -> +0           "-"     -> +0          "-0" -> -0
//   "1E5"   -> 100000       "1D5"   -> 100000      "1.2E3.4" -> 1200
//   "1E"    -> +0           "1E 5"  -> +0          "1E307" -> +0 (e > 306)
//   "1234567890123456789" (19 digits) -> +0
//   "&H1F"  -> 31           "&HFFFF" -> -1         "&17" -> 15   "&HG" -> 0
//   "\r5"   -> +0 (a carriage return is not skipped)
//
// readNumber keeps no state and allocates nothing.
//
// Storing a result into a double or a single rounds it once more, to 53 or
// 24 significand bits, to nearest with ties to even. That is the nearest
// double to the text's exact value except where the 64-bit value lies
// exactly halfway between two doubles: ".564637" stores as 3FE211819D2391D6,
// one unit above the nearest double, because the tie goes to even.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "textnum/extended.h"
#include "textnum/field_form.h"
#include "trap/error_trap.h"

namespace tle {

inline constexpr int maxDecimalDigits = 18;
inline constexpr int maxExponentDigits = 324;
inline constexpr int exponentLimit = 306;

Extended readNumber(std::string_view text);

// The same reading by the rule as it is stated, for every text: the
// reference that readNumber's shorter way for plain decimal texts is
// checked against. Same value, same sign of zero, for every text.
Extended readNumberExact(std::string_view text);

// Stores of a value into the narrower types: one more rounding, to nearest
// with ties to even. A value beyond the type's range raises 6: one that
// rounds to an infinity, or an infinity itself. A value too small becomes
// zero or a subnormal without an error. A NaN is stored as a NaN.
// (Inline, so that the conversion to the narrower type overlaps with the
// work around it.)
inline double storeDouble(Extended value) {
  double stored = static_cast<double>(value);  // rounded to 53 bits, ties to even
  if (std::isinf(stored)) raiseError(code::overflow);
  return stored;
}

inline float storeSingle(Extended value) {
  float stored = static_cast<float>(value);  // rounded to 24 bits, ties to even
  if (std::isinf(stored)) raiseError(code::overflow);
  return stored;
}

// readNumber of a text of at most fieldNumberRoom bytes at text, which
// holds fieldNumberRoom readable bytes (those past length are read and not
// used): the same value, sixteen bytes classified at once for the form of
// the element fields (blanks, then digits with at most one point).
inline constexpr int fieldNumberRoom = 16;
static_assert(fieldNumberRoom == fieldFormRoom);
Extended readFieldNumber(const char* text, int length);

// Eight digit values (0 to 9, the first in the lowest byte) as the number
// they write, by the usual pairwise steps.
inline std::uint64_t eightDigits(std::uint64_t v) {
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;         // pairs, at most 99
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;       // fours, at most 9999
  return (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFFu;  // at most 99999999
}
// The same with the text's form (fieldFormOf of the text and its length),
// found before.
Extended readFieldNumber(const char* text, const FieldForm& form);

}  // namespace tle
