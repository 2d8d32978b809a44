// readNumber on texts with an exponent: its letters and limits, and the
// power of ten from the exact table or computed beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "exact_arithmetic.h"
#include "exact_cases.h"
#include "textnum/power_of_ten.h"
#include "textnum/text_number.h"

namespace tle {
namespace {

using exact::isRoundedQuotient;

TEST(ReadNumberTest, Exponents) {
  expectExact({
      {"1E5", 100000},    {"1e5", 100000},
      {"1D5", 100000},    {"1d5", 100000},
      {"1.5E+3", 1500},   {"5.E3", 5000},
      {"1.2E3.4", 1200},  {"-1E2", -100},
      {"1E-0", 1},        {"-0E5", -0.0L},
      {"0E306", 0.0L},    {"1E", 0.0L},
      {"1E+", 0.0L},      {"1E-", 0.0L},
      {"1E 5", 0.0L},     {"1Ex", 0.0L},
      {"1E307", 0.0L},    {"1E-307", 0.0L},
      {"100E-308", 0.0L}, {"1E325", 0.0L},
      {"1E324", 0.0L},    {"1E0000000000000000000000000005", 100000},
      {"-1E307", 0.0L},   {"-1E", 0.0L},
      {"1 E5", 1},
  });
  EXPECT_TRUE(isRoundedQuotient(readNumber("2E-1"), 2, 1));
  EXPECT_TRUE(isRoundedQuotient(readNumber("123456789012345678E-18"), 123456789012345678ULL, 18));
  // e = 306 exactly is converted, with the computed power of ten.
  for (const char* text : {".1E307", "10E306", "1E306"}) {
    Extended r = readNumber(text);
    Extended expected = 1e306L;
    if (std::string(text) == "10E306") expected = 1e307L;
    EXPECT_NEAR(static_cast<double>(r / expected), 1.0, 1e-17) << text;
  }
  EXPECT_NEAR(static_cast<double>(readNumber("1E-306") / 1e-306L), 1.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(readNumber(".1E-305") / 1e-306L), 1.0, 1e-17);
}

// With an exponent beyond the table, the value follows the computed power
// of ten and carries its error (a few hundred units in the 64th bit at
// most); within the table it is the exact value rounded once.
TEST(ReadNumberTest, ExponentsBeyondTheTableUseTheComputedPower) {
  for (int e = -306; e <= 306; ++e) {
    Extended r = readNumber("1E" + std::to_string(e));
    if (e >= -18 && e <= 18) {
      EXPECT_LE(exact::unitsFromPowerOfTen(r, e), 0.5L) << "1E" << e;
      continue;
    }
    PowerOfTen power = powerOfTen(e < 0 ? -e : e);
    Extended expected = e > 0 ? std::ldexp(power.m, power.q) : std::ldexp(1 / power.m, -power.q);
    EXPECT_EQ(r, expected) << "1E" << e;
    EXPECT_LE(exact::unitsFromPowerOfTen(r, e), 1000.0L) << "1E" << e;
  }
}

}  // namespace
}  // namespace tle
