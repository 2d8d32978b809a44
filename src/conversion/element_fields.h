// Field extraction: the element fields cut out of line 1 and line 2 at
// fixed columns, three of them normalised, and their numbers.
//
//   epoch field "05123.12345678" -> epochText "105123.12345678" (years 57
//       and below are 20xx: a "1" in front makes them years since 1900)
//   epoch field "99 12.50000000" -> "99012.50000000" (blanks at positions
//       2 to 6 become "0")
//   decay field " .00000000" -> " .00000001" (a final "0" becomes "1")
//   eccentricity field "0006703" -> 6703 divided by 10 seven times, each
//       quotient rounded to a double
//
// A number too large for its type raises 6 at its store.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/scanner.h"
#include "textnum/field_form.h"

namespace tle {

// A field's text, held in the record itself: at most 15 bytes (the epoch
// with its century digit; the decay rate has at most 12), in a buffer of
// 16 so that a field's picture can move it in one piece. Cut like a slice
// of the system's strings: clipped at the end of the line, never an error.
struct FieldText {
  static constexpr int capacity = 16;
  char bytes[capacity];  // those past length hold no meaning (every FieldText the conversion makes has all of them
                         // written)
  std::uint8_t length = 0;
  // fieldFormOf the text, found by extractFields for the fields whose block
  // line may come from their text (every field but the catalogue number
  // and the decay rate).
  FieldForm form;

  std::string_view view() const { return {bytes, length}; }
  operator std::string_view() const { return view(); }  // NOLINT: read wherever a text is read
  std::string str() const { return std::string(view()); }
};

struct ElementFields {
  // Each cut at its columns of elements/line_layout.h (element_line::catalogue, ...).
  FieldText catalogText;  // written as it stands
  FieldText epochText;    // normalised
  FieldText decayText;    // normalised
  FieldText elementSetText;
  FieldText inclinationText;
  FieldText nodeText;
  FieldText eccentricityText;
  FieldText perigeeText;
  FieldText anomalyText;
  FieldText motionText;
  FieldText revolutionText;

  double epoch = 0;
  float decay = 0;
  double elementSet = 0;
  double inclination = 0;
  double node = 0;
  double eccentricity = 0;
  double perigee = 0;
  double anomaly = 0;
  double motion = 0;
  double revolution = 0;

  // What the texts of every field but the eccentricity and the decay rate
  // add to the block checksum (block_sum.h), taken from their columns of
  // the lines they were cut from, with the epoch's century digit.
  int fieldTextSum = 0;

  // The fields whose number is not read yet (FieldNumbers::asNeeded), one
  // bit each; their number above stays 0 until fieldNumber reads it.
  enum Unread : unsigned {
    epochUnread = 1u << 0,
    elementSetUnread = 1u << 1,
    inclinationUnread = 1u << 2,
    nodeUnread = 1u << 3,
    perigeeUnread = 1u << 4,
    anomalyUnread = 1u << 5,
    motionUnread = 1u << 6,
    revolutionUnread = 1u << 7,
  };
  unsigned unread = 0;
};

// Which numbers extractFields reads.
enum class FieldNumbers {
  all,  // every field's
  // Not those of the fields whose block line comes from their text where
  // the text allows (every field but the eccentricity and the decay rate)
  // when the text is plain: blanks, then digits with at most one point.
  // Such a text reads as a number below 10^16, whose store raises nothing,
  // so leaving it for later changes no error and no order of errors; the
  // block reads it (fieldNumber) only where its text does not give the
  // field.
  asNeeded,
};

// fieldColumnSums, when known, is what the columns of the fields the block
// checksum takes as they stand add up to in both lines (AcceptedSet); an
// element line of element_line::length characters has them all.
inline constexpr int unknownFieldSums = -1;
ElementFields extractFields(const LineWindow& window, FieldNumbers numbers = FieldNumbers::all,
                            int fieldColumnSums = unknownFieldSums);

// extractFields the reference way, whatever the lines: each line copied
// with zeros after it and each field's form found from its own text.
// extractFields reads two whole element lines where they stand instead
// (the same fields); the tests hold it to this.
ElementFields extractFieldsPadded(const LineWindow& window, FieldNumbers numbers = FieldNumbers::all,
                                  int fieldColumnSums = unknownFieldSums);

// The number of a field's text, stored as a double: what extractFields
// keeps for it.
double fieldNumber(const FieldText& text);

// value / 10 in the extended format, rounded to a double: the step of the
// eccentricity's divisions. For a finite value of magnitude
// tenthInDoubleFrom or more that is the one division in doubles, rounded once:
// a double's significand M divided by 10 is M / 5 times a power of two,
// either exact or with binary digits that repeat every four places after
// the point (those of 1/5, 2/5, 3/5 or 4/5: 0011, 0110, 1001, 1100 over
// and over), so the eleven bits between the 53rd and the 64th never read
// 10000000000 or 01111111111, and the rounding to 64 bits never lands on a
// point halfway between two doubles, the only place where two roundings
// differ from one. Below it the quotient may be subnormal, which that
// argument does not cover: the extended division there, as for an infinity
// (its store raises 6) and a NaN.
inline constexpr double tenthInDoubleFrom = 0x1p-1000;
double tenthOfStoredExtended(double value);  // the extended division alone
inline double tenthOfStored(double value) {
#if FLT_EVAL_METHOD == 0
  const double magnitude = std::fabs(value);
  if (magnitude >= tenthInDoubleFrom && magnitude <= DBL_MAX) return value / 10.0;
#endif
  return tenthOfStoredExtended(value);
}

// The decay rate of its columns in the form " .DDDDDDDD" or "-.DDDDDDDD"
// (a blank or "-", a point, eight digits), normalised and stored in single
// precision as extractFields does it: the same bits. readNumber of such a
// text is the whole number N of its eight digits (the last "0" made "1")
// divided by 10^8 in one rounded division, negated for "-": N and 10^8 are
// exact in the extended format, so any way of reading it that divides
// exactly once gives the one correctly rounded quotient.
float decayOfStandardColumns(const char* columns);

// The decay rate as the block shows it, from the string form s of the
// single-precision decay: with an exponent, the part before the "E" cut to
// 7 characters and then the exponent part ("E", its sign and three
// digits); without one, the first 12 characters of s.
//
//   " 1.234100054716691E-004" -> " 1.2341E-004"
//   " 3.125E-002"             -> " 3.125E-002"
//   " .123456783592701"       -> " .1234567835"
//   " 0"                      -> " 0"
FieldText decayRateText(float decay);
// The same cut from the whole free-format layout of the decay: the
// reference decayRateText is held to.
FieldText decayRateTextOfLayout(float decay);

// The decay rate of standard columns (decayOfStandardColumns) as the block
// shows it: decayRateText of it right-aligned in 15 places at `out`, blanks
// before it, and a 16th byte, a blank, after them. Returns what the text
// adds to the block checksum (BlockSum::addShortText of it). The text is
// placed in two words from the digits' whole number; decayRateText, placed
// and summed byte by byte, is its reference.
int placeStandardDecay(const char* columns, char* out);
inline constexpr int standardDecayPlaces = 15;

// What the string form of an eccentricity adds to the block checksum
// (BlockSum::addStringForm of generateWholeDigits of it), for the value of
// a standard set's seven digits: their values as bytes 1 to 7 of
// `sevenDigits` (byte 0 zero, the first digit in byte 1), not all zero,
// their whole number divided by ten seven times (tenthOfStored) `value`.
// Worked out from the value's encoding in whole numbers: the string form's
// 16 digits are those of the seven with a few units added to or taken from
// the last; where that cannot be told from the encoding alone, the digit
// generator is asked.
int standardEccentricitySum(std::uint64_t sevenDigits, double value);
// The seven digits of n (below 10^7) as standardEccentricitySum takes them.
constexpr std::uint64_t sevenDigitValues(std::uint32_t n) {
  std::uint64_t word = 0;
  for (int byte = 7; byte >= 1; --byte, n /= 10) word |= std::uint64_t{n % 10} << (8 * byte);
  return word;
}

}  // namespace tle
