// readNumber on decimal texts: the fields of element lines, where the scan
// stops, the 18 digits at most, only the text's own bytes, and the value
// rounded once to 64 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "exact_arithmetic.h"
#include "exact_cases.h"
#include "textnum/text_number.h"

namespace tle {
namespace {

using exact::isRoundedQuotient;

// A lone sign, point, blank or ampersand reads as plain zero, like a letter. The sign check
// matters for '-': without a digit after it, the minus leaves no trace, so the result is +0 and
// not -0.
TEST(ReadNumberTest, EverySingleByte) {
  for (int b = 0; b < 256; ++b) {
    std::string text(1, static_cast<char>(b));
    Extended r = readNumber(text);
    if (b >= '0' && b <= '9') {
      EXPECT_EQ(r, b - '0') << "byte " << b;
    } else {
      EXPECT_EQ(r, 0.0L) << "byte " << b;
      EXPECT_FALSE(std::signbit(r)) << "byte " << b;
    }
  }
}

// A blank before the digits is skipped and one after them ends the number, so "05 23.1234567"
// reads as 5. "-.00000000" holds digits and so keeps its minus as -0, while an empty or blank text
// gives +0.
TEST(ReadNumberTest, FieldsOfElementLinesReadExactly) {
  expectExact({
      {"25544", 25544},
      {" 1234", 1234},
      {"05", 5},
      {"98", 98},
      {" 5", 5},
      {"5 ", 5},
      {"98365.50000000", 98365.5L},
      {"05 23.1234567", 5},
      {" 999", 999},
      {"0006703", 6703},
      {"56353", 56353},
      {"5635 ", 5635},
      {"-.00000000", -0.0L},
      {"", 0.0L},
      {"   ", 0.0L},
  });
}

// Space, tab and newline are skipped in front, but a carriage return is not, so "\r5" has no
// digits and gives zero. After that one sign and one point are taken: "+-5" stops at the second
// sign, and "5.5.5" stops at the second point with 5.5.
TEST(ReadNumberTest, WhereTheScanStops) {
  expectExact({
      {"1 234", 1},
      {"- 5", 0.0L},
      {"--5", 0.0L},
      {"+-5", 0.0L},
      {"+5", 5},
      {"\t5", 5},
      {"\n5", 5},
      {" \t\n 5", 5},
      {"\r5", 0.0L},
      {"\x1A"
       "5",
       0.0L},
      {"-0", -0.0L},
      {"-000", -0.0L},
      {"+0", 0.0L},
      {".5", 0.5L},
      {"5.", 5},
      {"-.5", -0.5L},
      {"5.5.5", 5.5L},
      {"-", 0.0L},
      {"+", 0.0L},
      {".", 0.0L},
      {"-.", 0.0L},
      {"+.", 0.0L},
      {".E5", 0.0L},
      {"-E5", 0.0L},
      {"12abc", 12},
      {"1,5", 1},
  });
}

// The limit counts written digits, leading zeros included, not the size of the value: a 1 behind
// 17 zeros reads as 1, behind 18 zeros as 0. Digits on both sides of the point count together. A
// text over the limit gives +0 even after a minus.
TEST(ReadNumberTest, EighteenDigitsAtMost) {
  expectExact({
      {"123456789012345678", 123456789012345678.0L},
      {"999999999999999999", 999999999999999999.0L},
      {"1234567890123456789", 0.0L},
      {"0.000000000000000001", 0.0L},
      {"-1234567890123456789", 0.0L},
      {"000000000000000001", 1},
      {"0000000000000000001", 0.0L},
      {"123456789012345678.9", 0.0L},
      {"12345678901234567.8", 12345678901234567.8L},
      {"1234567890123456789E-5", 0.0L},
  });
  // Neither quotient has an exact binary form, so the value is checked as the rounding of whole /
  // 10^n. Without the zero before its point this text has 18 digits and is accepted.
  EXPECT_TRUE(isRoundedQuotient(readNumber(".000000000000000001"), 1, 18));
  EXPECT_TRUE(isRoundedQuotient(readNumber("1234567890.12345678"), 123456789012345678ULL, 8));
}

TEST(ReadNumberTest, OnlyTheBytesOfTheTextAreRead) {
  const char bytes[] = "12345";
  EXPECT_EQ(readNumber(std::string_view(bytes, 3)), 123);
  EXPECT_EQ(readNumber(std::string_view(bytes, 0)), 0);
  // Cut to "&" or "&H" the form has no digits and gives zero. Cut to "&H1" it gives 1, where
  // reading one byte too far would give 31.
  const char radix[] = "&H1F";
  EXPECT_EQ(readNumber(std::string_view(radix, 1)), 0);
  EXPECT_EQ(readNumber(std::string_view(radix, 2)), 0);
  EXPECT_EQ(readNumber(std::string_view(radix, 3)), 1);
  // An exponent letter without digits makes the whole text zero, not 1; the '5' just past the view
  // would turn it into 100000.
  const char exponent[] = "1E5";
  EXPECT_EQ(readNumber(std::string_view(exponent, 2)), 0);
  // The literal is split because "\05" would be a single octal escape. The length of 3 keeps the
  // NUL and the '5' in the text, and the NUL then ends the number as any other non-digit does.
  const std::string withNul(
      "1\0"
      "5",
      3);
  EXPECT_EQ(readNumber(withNul), 1);
}

// Any text of up to 18 digits whose exponent keeps the power in the exact
// table reads as its exact value rounded once to 64 bits.
TEST(ReadNumberTest, ExactTableTextsAreRoundedOnce) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    int digitCount = 1 + static_cast<int>(random() % 18);
    std::string digits;
    std::uint64_t whole = 0;
    for (int d = 0; d < digitCount; ++d) {
      int digit = static_cast<int>(random() % 10);
      digits.push_back(static_cast<char>('0' + digit));
      // At most 18 digits are drawn, so whole stays below 10^18 and fits 64 bits.
      whole = whole * 10 + static_cast<std::uint64_t>(digit);
    }
    if (whole == 0) continue;
    // The point may fall anywhere from before the first digit to after the last, so forms such as
    // ".123" and "123." both occur.
    int point = static_cast<int>(random() % static_cast<unsigned>(digitCount + 1));
    std::string text =
        digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    int fractionDigits = digitCount - point;
    int exponent = 0;
    if (random() % 2 == 0) {
      // An exponent letter whose decimal exponent stays within -18..0.
      int e = -static_cast<int>(random() % 19);
      // Adding fractionDigits makes e the net power of ten. For "12.345" and e = -5 the written
      // exponent is -5 + 3 = -2, and 12.345E-2 is 12345 / 10^5.
      exponent = e + fractionDigits;
      text.push_back(random() % 2 ? 'E' : 'd');
      text.append(std::to_string(exponent));
    }
    int e = -fractionDigits + exponent;
    ASSERT_LE(e, 0) << text;
    ASSERT_GE(e, -18) << text;
    EXPECT_TRUE(isRoundedQuotient(readNumber(text), whole, -e)) << text;
    // The minus is undone before the check, as whole has no sign; rounding to nearest is
    // symmetric, so the same quotient must fit.
    EXPECT_TRUE(isRoundedQuotient(-readNumber("-" + text), whole, -e)) << text;
  }
}

}  // namespace
}  // namespace tle
