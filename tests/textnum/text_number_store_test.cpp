// The read value stored into double and single: the fields stored as
// doubles, the decay rates as singles, and the second rounding with its
// range.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exact_arithmetic.h"
#include "support/raised_code.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using exact::bitsOf;
using exact::isRoundedQuotient;

// Each row checks two roundings apart: whole and fractionDigits test the 64-bit value, bits the
// double made from it. A failure thus shows which of the two steps went wrong.
struct StoredDoubleCase {
  std::string text;
  std::uint64_t whole;  // the text's exact value is whole / 10^fractionDigits
  int fractionDigits;
  std::uint64_t bits;
};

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
  // All three values lie so close together that both subtractions are exact in 64 bits, so equal
  // differences prove a true tie. The pattern ending in 5 is odd and the one ending in 6 even,
  // which is why the store takes the upper one.
  Extended r = readNumber(".564637");
  Extended below = static_cast<Extended>(exact::doubleFromBits(0x3FE211819D2391D5ULL));
  Extended above = static_cast<Extended>(exact::doubleFromBits(0x3FE211819D2391D6ULL));
  EXPECT_EQ(r - below, above - r);
}

// Comparing bit patterns instead of values tells -0 from +0, which the last row of the table
// needs.
struct StoredSingleCase {
  std::string text;
  std::uint32_t bits;
};

// The minus of "-.00000000" has to survive both the reading and the store: the expected pattern is
// the sign bit alone.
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
  // The literal is the full decimal expansion of the single 0x3901679F. Widening a single to
  // Extended is exact, so no further rounding can hide a difference.
  EXPECT_EQ(static_cast<Extended>(storeSingle(readNumber(" .00012341"))), 0.000123410005471669137477874755859375L);
}

using testing::raisedCode;

TEST(StoreTest, RoundsOnceMoreTiesToEven) {
  // 1 + 2^-53 is halfway between 1 and the next double: to even, 1.
  EXPECT_EQ(storeDouble(1.0L + 0x1p-53L), 1.0);
  // 1 + 3 * 2^-53 is halfway between 1 + 2^-52 and 1 + 2^-51. The second has the even last bit, so
  // this tie goes up where the one before went down.
  EXPECT_EQ(storeDouble(1.0L + 0x3p-53L), 1.0 + 0x1p-51);
  // 2^-63 is the last bit of a 64-bit significand at 1. That one bit above halfway is enough to
  // round up, so the low bits must not be dropped before the tie is judged.
  EXPECT_EQ(storeDouble(1.0L + 0x1p-53L + 0x1p-63L), 1.0 + 0x1p-52);
  EXPECT_EQ(storeSingle(1.0L + 0x1p-24L), 1.0f);
  EXPECT_EQ(storeSingle(1.0L + 0x3p-24L), 1.0f + 0x1p-22f);
  // -0.0 compares equal to 0.0, so just the sign bit shows that the minus is kept.
  EXPECT_TRUE(std::signbit(storeDouble(-0.0L)));
  EXPECT_TRUE(std::signbit(storeSingle(-0.0L)));
}

// 2^-1074 is the smallest double above zero and 2^-149 the smallest single. Below them the same
// rounding goes on in those units: 3 * 2^-1076 is 0.75 of a unit and becomes one unit.
TEST(StoreTest, TooSmallValuesBecomeSubnormalOrZeroWithoutError) {
  EXPECT_EQ(storeDouble(0x1p-1074L), 0x1p-1074);
  EXPECT_EQ(storeDouble(0x1p-1075L), 0.0);        // halfway: to even, zero
  EXPECT_EQ(storeDouble(0x3p-1076L), 0x1p-1074);  // above halfway
  EXPECT_EQ(storeDouble(0x1p-2000L), 0.0);
  EXPECT_TRUE(std::signbit(storeDouble(-0x1p-2000L)));
  EXPECT_EQ(storeSingle(0x1p-149L), 0x1p-149f);
  EXPECT_EQ(storeSingle(0x1p-150L), 0.0f);
  EXPECT_EQ(storeSingle(0x3p-151L), 0x1p-149f);
  EXPECT_EQ(storeSingle(0x3p-150L), 0x2p-149f);  // 1.5 units: to even, 2 units
}

// The limit is half a unit above the largest finite value, not that value itself. The last unit of
// DBL_MAX is 2^971; a value less than 2^970 above it rounds back down, while the exact tie would
// go to the even 2^1024, which is out of range, and so raises. Singles follow the same rule with
// 2^104 and 2^103.
TEST(StoreTest, BeyondTheRangeRaisesSix) {
  const Extended doubleMax = DBL_MAX;
  const Extended doubleHalfUnit = 0x1p970L;  // half a unit in the last place of DBL_MAX
  EXPECT_EQ(storeDouble(doubleMax), DBL_MAX);
  EXPECT_EQ(storeDouble(doubleMax + doubleHalfUnit - 0x1p960L), DBL_MAX);
  EXPECT_EQ(raisedCode([&] { storeDouble(doubleMax + doubleHalfUnit); }), code::overflow);
  EXPECT_EQ(raisedCode([&] { storeDouble(-(doubleMax + doubleHalfUnit)); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeDouble(0x1p1024L); }), code::overflow);
  // Infinity raises as well; it is not passed through.
  EXPECT_EQ(raisedCode([] { storeDouble(HUGE_VALL); }), code::overflow);

  const Extended singleMax = FLT_MAX;
  const Extended singleHalfUnit = 0x1p103L;
  EXPECT_EQ(storeSingle(singleMax + singleHalfUnit - 0x1p90L), FLT_MAX);
  EXPECT_EQ(raisedCode([&] { storeSingle(singleMax + singleHalfUnit); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("1E39")); }), code::overflow);
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("-1E39")); }), code::overflow);
  // 3.4028235E38 is a little more than FLT_MAX but less than half a unit away, so it rounds down
  // to it and raises nothing, which raisedCode reports as 0.
  EXPECT_EQ(raisedCode([] { storeSingle(readNumber("3.4028235E38")); }), 0);
  EXPECT_EQ(storeSingle(readNumber("3.4028235E38")), FLT_MAX);
  EXPECT_EQ(raisedCode([] { storeDouble(readNumber("1E306")); }), 0);
}

// Ordered comparisons with a NaN are false, so a range check written the wrong way round would
// raise here. isnan is needed because a NaN is not equal even to itself.
TEST(StoreTest, ANanStaysANan) {
  EXPECT_TRUE(std::isnan(storeDouble(std::numeric_limits<Extended>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(storeSingle(std::numeric_limits<Extended>::quiet_NaN())));
}

}  // namespace
}  // namespace tle
