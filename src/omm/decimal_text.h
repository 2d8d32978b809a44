// Numbers of an element message as decimal text, rounded to a column's last
// place without ever passing through a binary float.
//
// A number text is an optional sign, digits with at most one point (at least
// one digit), and an optional exponent ("e" or "E", an optional sign,
// digits); blanks, TABs, CRs and LFs around it are allowed. ".5", "0.5",
// "5E-1", "5e-01", "+.5" and "0.50000" are the same value.
//
//   roundedDigits(parseDecimal("15.721253909999998"), 8) -> "1572125391"
//   roundedDigits(parseDecimal("8.2341e-05"), 9)         -> "82341"
//   roundedDigits(parseDecimal("0.000000125"), 8)        -> "12"  (half to even)
//   roundedDigits(parseDecimal("0.000000135"), 8)        -> "14"
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tle::omm {

// A rounded whole number has at most this many digits.
inline constexpr std::size_t maxDigits = 40;
// A number text has at most this many significant digits (no column holds
// so many; the texts are cut long before, OmmObject::maxValue).
inline constexpr std::size_t maxSignificant = 4 * maxDigits + 1;

// Held in place, without the heap.
struct Decimal {
  bool negative = false;
  std::array<char, maxSignificant> digitBytes;  // the first `count` are significant
  std::size_t count = 0;                        // no leading or trailing zeros; 0 for zero
  long exponent = 0;                            // the value is digits x 10^exponent
  std::string_view digits() const { return {digitBytes.data(), count}; }
};

// The number the whole text denotes; nothing when it is not a number text.
std::optional<Decimal> parseDecimal(std::string_view text);
// The same into `value`; false when it is not a number text.
bool parseDecimal(std::string_view text, Decimal& value);

// Digits of a whole number, in place.
struct WholeDigits {
  std::array<char, maxDigits + 1> bytes;
  std::size_t count = 0;
  std::string_view view() const { return {bytes.data(), count}; }
};

// The digits of |value| x 10^places rounded to a whole number, half to even,
// without leading zeros ("0" for zero); false when that whole number
// would have more than maxDigits digits.
bool roundDigits(const Decimal& value, int places, WholeDigits& out);
// The same as a string; nothing when it would be too long.
std::optional<std::string> roundedDigits(const Decimal& value, int places);

// The value rounded at `places` decimals, as a sign and a fixed text with
// `places` decimals ("-0.5000" -> negative, "0.5000"; a value that rounds to
// zero is not negative). The whole part has no leading zeros but a "0".
struct FixedText {
  bool negative = false;
  std::string wholeDigits;     // "0" when the whole part is zero
  std::string fractionDigits;  // exactly `places` digits
};
std::optional<FixedText> roundedFixed(const Decimal& value, int places);

// The text right-aligned in `width` columns with blanks in front; nothing
// when it is wider.
std::optional<std::string> rightAligned(std::string_view text, std::size_t width);

}  // namespace tle::omm
