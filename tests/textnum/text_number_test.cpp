// readNumber against its rules, and the stores into double and single.
#include "textnum/text_number.h"

#include <gtest/gtest.h>

#include "support/raised_code.h"

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "exact_arithmetic.h"
#include "trap/error_trap.h"
#include "textnum/power_of_ten.h"

namespace tle {
namespace {

using exact::bitsOf;
using exact::isRoundedQuotient;

// Values that are exact in every format: compared with their sign.
struct ExactCase {
  std::string text;
  Extended value;
};

// Each row is checked twice because -0.0 == 0.0 holds: equality alone would accept +0 for "-0", or
// -0 for a refused text such as "-1E307". A failed row doesn't stop the loop, so one run reports
// all the rows that differ.
void expectExact(const std::vector<ExactCase>& cases) {
  for (const ExactCase& c : cases) {
    Extended r = readNumber(c.text);
    EXPECT_EQ(r, c.value) << '"' << c.text << '"';
    EXPECT_EQ(std::signbit(r), std::signbit(c.value)) << '"' << c.text << "\" sign of zero";
  }
}

// Just the ten digits have a value as a text of one byte. For '-' the sign check says more than
// the equality: a minus with no digit behind it must give +0.
TEST(ReadNumberTest, EverySingleByte) {
  for (int b = 0; b < 256; ++b) {
    // Built from a count and a character, the text has one byte even for b = 0, where a C string
    // would be empty.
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

// Fields may be padded on either side: leading blanks are skipped and a trailing blank ends the
// scan. Leading zeros change nothing in "0006703", which is decimal 6703 and not octal. A zero
// keeps its minus when digits were read, as in "-.00000000".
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

// The two roundings of a stored field are kept apart: whole over the power of ten is what
// readNumber must round to 64 bits, and bits is what storeDouble must then make of it.
struct StoredDoubleCase {
  std::string text;
  std::uint64_t whole;  // the text's exact value is whole / 10^fractionDigits
  int fractionDigits;
  std::uint64_t bits;
};

// For " 51.6416" the exact value is 516416 / 10^4, which is first rounded to 64 bits and then to
// the 53 bits of a double. The expected patterns depend on both steps, so turning the text
// straight into a double could differ in the last bit, as in the last row.
TEST(ReadNumberTest, FieldsStoredAsDoubles) {
  const std::vector<StoredDoubleCase> cases = {
      {"105123.12345678", 10512312345678ULL, 8, 0x40F9AA31F9ADD109ULL},
      {" 51.6416", 516416ULL, 4, 0x4049D21FF2E48E8AULL},
      {"15.72125391", 1572125391ULL, 8, 0x402F714831471FCFULL},
      {"98365.50000000", 9836550000000ULL, 8, 0x40F803D800000000ULL},
      // The 64-bit value lies exactly halfway between two doubles; the tie
      // goes to the even one, one unit above the nearest (...D5).
      {".564637", 564637ULL, 6, 0x3FE211819D2391D6ULL},
  };
  for (const StoredDoubleCase& c : cases) {
    Extended r = readNumber(c.text);
    EXPECT_TRUE(isRoundedQuotient(r, c.whole, c.fractionDigits)) << '"' << c.text << "\" rounded once to 64 bits";
    EXPECT_EQ(bitsOf(storeDouble(r)), c.bits) << '"' << c.text << '"' << std::hex << " got " << bitsOf(storeDouble(r));
  }
}

TEST(ReadNumberTest, TheHalfwayTextIsAboveTheNearestDouble) {
  // The doubles on either side are one bit pattern apart. Their distances to r are computed
  // without rounding error, as the three values nearly agree, so equality means exactly halfway.
  Extended r = readNumber(".564637");
  Extended below = static_cast<Extended>(exact::doubleFromBits(0x3FE211819D2391D5ULL));
  Extended above = static_cast<Extended>(exact::doubleFromBits(0x3FE211819D2391D6ULL));
  EXPECT_EQ(r - below, above - r);
}

// Holds the pattern and not a float, so that the sign of a zero takes part in the comparison.
struct StoredSingleCase {
  std::string text;
  std::uint32_t bits;
};

// Both steps are checked here too: the patterns after storeSingle, then the 64-bit values before
// it. The negative rate is negated first so that it can be compared with the unsigned quotient
// 1234 / 10^8.
TEST(ReadNumberTest, DecayRatesStoredAsSingles) {
  const std::vector<StoredSingleCase> cases = {
      {" .00012341", 0x3901679Fu},
      {"-.00001234", 0xB74F07E5u},
      {" .00000001", 0x322BCC77u},
      {"-.00000000", 0x80000000u},
  };
  for (const StoredSingleCase& c : cases) {
    EXPECT_EQ(bitsOf(storeSingle(readNumber(c.text))), c.bits) << '"' << c.text << '"';
  }
  EXPECT_TRUE(isRoundedQuotient(readNumber(" .00012341"), 12341, 8));
  EXPECT_TRUE(isRoundedQuotient(-readNumber("-.00001234"), 1234, 8));
  EXPECT_TRUE(isRoundedQuotient(readNumber(" .00000001"), 1, 8));
  // Compared in Extended, which holds every single exactly. The decimal literal spells out the
  // stored single in full, about 5.5e-12 above the .00012341 of the text.
  EXPECT_EQ(static_cast<Extended>(storeSingle(readNumber(" .00012341"))),
            0.000123410005471669137477874755859375L);
}

// The longest usable start of the text counts and the rest is ignored: "12abc" gives 12 and "1,5"
// gives 1. Blanks are skipped just before the number, not after a sign, so "- 5" is zero. An
// exponent letter with no digit before it, as in ".E5", is zero too.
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

// An unfinished exponent spoils the whole text: "1E", "1Ex" and "1E 5" give 0, not 1. In "1 E5"
// the blank has already ended the number, so it stays 1. The limit of 306 applies to the exponent
// less the fraction digits: "1E307" is refused, while ".1E307" has 307 - 1 = 306 and passes.
// Digits before the point don't help: "100E-308" is refused although its value is 1E-306.
TEST(ReadNumberTest, Exponents) {
  expectExact({
      {"1E5", 100000},
      {"1e5", 100000},
      {"1D5", 100000},
      {"1d5", 100000},
      {"1.5E+3", 1500},
      {"5.E3", 5000},
      {"1.2E3.4", 1200},
      {"-1E2", -100},
      {"1E-0", 1},
      {"-0E5", -0.0L},
      {"0E306", 0.0L},
      {"1E", 0.0L},
      {"1E+", 0.0L},
      {"1E-", 0.0L},
      {"1E 5", 0.0L},
      {"1Ex", 0.0L},
      {"1E307", 0.0L},
      {"1E-307", 0.0L},
      {"100E-308", 0.0L},
      {"1E325", 0.0L},
      {"1E324", 0.0L},
      {"1E0000000000000000000000000005", 100000},
      {"-1E307", 0.0L},
      {"-1E", 0.0L},
      {"1 E5", 1},
  });
  EXPECT_TRUE(isRoundedQuotient(readNumber("2E-1"), 2, 1));
  // Both limits are met at once: 18 digits and the lowest exponent of the exact table, -18.
  EXPECT_TRUE(isRoundedQuotient(readNumber("123456789012345678E-18"), 123456789012345678ULL, 18));
  // e = 306 exactly is converted, with the computed power of ten.
  for (const char* text : {".1E307", "10E306", "1E306"}) {
    Extended r = readNumber(text);
    Extended expected = 1e306L;
    // "10E306" passes with exponent 306 but is worth 1e307; the other two texts are both 1e306.
    if (std::string(text) == "10E306") expected = 1e307L;
    // The ratio is cast to double before the check. The doubles next to 1 are at least 2^-53,
    // about 1.1e-16, away, so a tolerance of 1e-17 accepts just 1.0 itself. It is the cast that
    // absorbs the small error of the computed power in the low bits of the 64.
    EXPECT_NEAR(static_cast<double>(r / expected), 1.0, 1e-17) << text;
  }
  EXPECT_NEAR(static_cast<double>(readNumber("1E-306") / 1e-306L), 1.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(readNumber(".1E-305") / 1e-306L), 1.0, 1e-17);
}

// One digit too many gives +0, not a shortened number, and an exponent can't rescue it:
// "1234567890123456789E-5" is zero as well. The zero before the point is a digit like the others,
// so "0.000000000000000001" has 19 and is refused.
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
  EXPECT_TRUE(isRoundedQuotient(readNumber(".000000000000000001"), 1, 18));
  EXPECT_TRUE(isRoundedQuotient(readNumber("1234567890.12345678"), 123456789012345678ULL, 8));
}

// The 16 bits are read as signed: &HFFFF is 65535 - 65536 = -1 and &H8000 is -32768. A value
// needing a 17th bit gives zero, though leading zeros are free, as &H0FFFF shows. Octal &177777
// and &200000 sit on either side of the same limit. A digit outside the base ends the number, so
// &B102 is binary 10, that is 2. Blanks may stand in front, but a sign may not.
TEST(ReadNumberTest, RadixForms) {
  expectExact({
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 0.0L},
      {"&H0FFFF", -1},
      {"&17", 15},
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&q17", 15},
      {"&B101", 5},
      {"&b101", 5},
      {"&", 0.0L},
      {"&H", 0.0L},
      {"&8", 0.0L},
      {"&HG", 0.0L},
      {"&H-1", 0.0L},
      {"&H1G", 1},
      {"&B102", 2},
      {"&177777", -1},
      {"&200000", 0.0L},
      {"&O", 0.0L},
      {"  &H10", 16},
      {"-&H10", 0.0L},
      {"&Hzz", 0.0L},
      {"& 1", 0.0L},
  });
}

// The views end inside longer arrays, so a scan relying on a terminating NUL would run on and
// return 12345, 31 or 100000. An empty view gives zero although its pointer leads to a digit.
TEST(ReadNumberTest, OnlyTheBytesOfTheTextAreRead) {
  const char bytes[] = "12345";
  EXPECT_EQ(readNumber(std::string_view(bytes, 3)), 123);
  EXPECT_EQ(readNumber(std::string_view(bytes, 0)), 0);
  const char radix[] = "&H1F";
  EXPECT_EQ(readNumber(std::string_view(radix, 1)), 0);
  EXPECT_EQ(readNumber(std::string_view(radix, 2)), 0);
  EXPECT_EQ(readNumber(std::string_view(radix, 3)), 1);
  const char exponent[] = "1E5";
  EXPECT_EQ(readNumber(std::string_view(exponent, 2)), 0);
  // Three bytes are passed by count; without it the string would end at the NUL, and the '5'
  // behind it could not show that the scan stops there.
  const std::string withNul("1\0" "5", 3);
  EXPECT_EQ(readNumber(withNul), 1);
}

// Any text of up to 18 digits whose exponent keeps the power in the exact
// table reads as its exact value rounded once to 64 bits.
TEST(ReadNumberTest, ExactTableTextsAreRoundedOnce) {
  // The fixed seed gives the same 20000 draws on each run, so a failing text can be reproduced.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    int digitCount = 1 + static_cast<int>(random() % 18);
    std::string digits;
    std::uint64_t whole = 0;
    for (int d = 0; d < digitCount; ++d) {
      int digit = static_cast<int>(random() % 10);
      digits.push_back(static_cast<char>('0' + digit));
      whole = whole * 10 + static_cast<std::uint64_t>(digit);
    }
    // All-zero digits are left out here; zero and its sign have their own rows in the tables
    // above.
    if (whole == 0) continue;
    int point = static_cast<int>(random() % static_cast<unsigned>(digitCount + 1));
    std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    int fractionDigits = digitCount - point;
    int exponent = 0;
    if (random() % 2 == 0) {
      // An exponent letter whose decimal exponent stays within -18..0.
      int e = -static_cast<int>(random() % 19);
      // The written exponent makes up for the digits behind the point. With "12.345" and e = -1 it
      // is -1 + 3 = 2, and 12.345E2 is 1234.5, or 12345 / 10.
      exponent = e + fractionDigits;
      text.push_back(random() % 2 ? 'E' : 'd');
      text.append(std::to_string(exponent));
    }
    int e = -fractionDigits + exponent;
    // -e is used as a power of ten, so the generator has to stay within 0..18. ASSERT ends the
    // test here if it ever doesn't.
    ASSERT_LE(e, 0) << text;
    ASSERT_GE(e, -18) << text;
    EXPECT_TRUE(isRoundedQuotient(readNumber(text), whole, -e)) << text;
    EXPECT_TRUE(isRoundedQuotient(-readNumber("-" + text), whole, -e)) << text;
  }
}

// With an exponent beyond the table, the value follows the computed power
// of ten and carries its error (a few hundred units in the 64th bit at
// most); within the table it is the exact value rounded once.
TEST(ReadNumberTest, ExponentsBeyondTheTableUseTheComputedPower) {
  for (int e = -306; e <= 306; ++e) {
    Extended r = readNumber("1E" + std::to_string(e));
    if (e >= -18 && e <= 18) {
      // Half a unit is the most that a single rounding to nearest can be off.
      EXPECT_LE(exact::unitsFromPowerOfTen(r, e), 0.5L) << "1E" << e;
      continue;
    }
    // powerOfTen is asked for the size of the exponent alone. Its result stands for m * 2^q, so a
    // negative exponent takes the reciprocal: 1E-20 is (1 / m) * 2^-q with m and q of 10^20.
    PowerOfTen power = powerOfTen(e < 0 ? -e : e);
    Extended expected = e > 0 ? std::ldexp(power.m, power.q) : std::ldexp(1 / power.m, -power.q);
    // Exact equality ties readNumber to this very calculation, since a different order of steps
    // could round differently. The bound on the next line then limits how far the shared result
    // may lie from the true power.
    EXPECT_EQ(r, expected) << "1E" << e;
    EXPECT_LE(exact::unitsFromPowerOfTen(r, e), 1000.0L) << "1E" << e;
  }
}

using testing::raisedCode;

// Ties are tried in both directions: 1 + 2^-53 goes down to 1, and 1 + 3 * 2^-53 goes up to 1 +
// 2^-51, each to the neighbour with the even last bit. The third case is one 64-bit unit above a
// tie and must go up.
TEST(StoreTest, RoundsOnceMoreTiesToEven) {
  // 1 + 2^-53 is halfway between 1 and the next double: to even, 1.
  EXPECT_EQ(storeDouble(1.0L + 0x1p-53L), 1.0);
  EXPECT_EQ(storeDouble(1.0L + 0x3p-53L), 1.0 + 0x1p-51);
  EXPECT_EQ(storeDouble(1.0L + 0x1p-53L + 0x1p-63L), 1.0 + 0x1p-52);
  EXPECT_EQ(storeSingle(1.0L + 0x1p-24L), 1.0f);
  EXPECT_EQ(storeSingle(1.0L + 0x3p-24L), 1.0f + 0x1p-22f);
  EXPECT_TRUE(std::signbit(storeDouble(-0.0L)));
  EXPECT_TRUE(std::signbit(storeSingle(-0.0L)));
}

// Underflow is rounded and never raised. Halfway to the smallest value goes to zero, three
// quarters of the way goes up, and a negative value that vanishes leaves -0.
TEST(StoreTest, TooSmallValuesBecomeSubnormalOrZeroWithoutError) {
  EXPECT_EQ(storeDouble(0x1p-1074L), 0x1p-1074);
  EXPECT_EQ(storeDouble(0x1p-1075L), 0.0);             // halfway: to even, zero
  EXPECT_EQ(storeDouble(0x3p-1076L), 0x1p-1074);       // above halfway
  EXPECT_EQ(storeDouble(0x1p-2000L), 0.0);
  EXPECT_TRUE(std::signbit(storeDouble(-0x1p-2000L)));
  EXPECT_EQ(storeSingle(0x1p-149L), 0x1p-149f);
  EXPECT_EQ(storeSingle(0x1p-150L), 0.0f);
  EXPECT_EQ(storeSingle(0x3p-151L), 0x1p-149f);
  EXPECT_EQ(storeSingle(0x3p-150L), 0x2p-149f);        // 1.5 units: to even, 2 units
}

// What counts is the rounded result, not the input: values above DBL_MAX are still stored when
// they round back to it. At exactly half a unit more, the even neighbour is 2^1024, which no
// double can hold, so the tie itself raises.
TEST(StoreTest, BeyondTheRangeRaisesSix) {
  const Extended doubleMax = DBL_MAX;
  const Extended doubleHalfUnit = 0x1p970L;  // half a unit in the last place of DBL_MAX
  EXPECT_EQ(storeDouble(doubleMax), DBL_MAX);
  EXPECT_EQ(storeDouble(doubleMax + doubleHalfUnit - 0x1p960L), DBL_MAX);
  EXPECT_EQ(raisedCode([&] { storeDouble(doubleMax + doubleHalfUnit); }), code::overflow);
  EXPECT_EQ(raisedCode([&] { storeDouble(-(doubleMax + doubleHalfUnit)); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeDouble(0x1p1024L); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeDouble(HUGE_VALL); }), code::overflow);

  const Extended singleMax = FLT_MAX;
  const Extended singleHalfUnit = 0x1p103L;
  EXPECT_EQ(storeSingle(singleMax + singleHalfUnit - 0x1p90L), FLT_MAX);
  EXPECT_EQ(raisedCode([&] { storeSingle(singleMax + singleHalfUnit); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("1E39")); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("-1E39")); }), code::overflow);
  // The text is slightly above FLT_MAX and rounds back to it, while 1E39 is far beyond. The 0
  // stands for no error raised.
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("3.4028235E38")); }), 0);
  EXPECT_EQ(storeSingle(readNumber("3.4028235E38")), FLT_MAX);
  EXPECT_EQ(raisedCode([] { storeDouble(readNumber("1E306")); }), 0);
}

// A NaN is neither too large nor too small and must pass both stores without an error.
TEST(StoreTest, ANanStaysANan) {
  EXPECT_TRUE(std::isnan(storeDouble(std::numeric_limits<Extended>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(storeSingle(std::numeric_limits<Extended>::quiet_NaN())));
}

}  // namespace
}  // namespace tle
