// The powers of ten shared by both conversions.
#include "textnum/power_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "exact_arithmetic.h"

namespace tle {
namespace {

TEST(PowerOfTenTest, TheTableIsExact) {
  for (int p = 0; p <= exactPowerLimit; ++p) {
    PowerOfTen power = powerOfTen(p);
    EXPECT_GE(power.m, 1.0L);
    EXPECT_LT(power.m, 2.0L);
    EXPECT_EQ(exact::unitsFromPowerOfTen(std::ldexp(power.m, power.q), p), 0.0L) << p;
  }
  EXPECT_EQ(powerOfTen(0).m, 1.0L);
  EXPECT_EQ(powerOfTen(0).q, 0);
  EXPECT_EQ(powerOfTen(3).m, 1.953125L);
  EXPECT_EQ(powerOfTen(3).q, 9);
}

// The table of computed powers is the computation's results written out:
// every entry, bit for bit, against the computation run here and now, and
// the exact powers against the whole numbers scaled at run time.
bool sameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(PowerOfTenTest, TheTablesHoldExactlyWhatTheComputationGives) {
  setArithmeticMode();
  for (int p = -computedTableLimit - 20; p <= computedTableLimit + 20; ++p) {
    const PowerOfTen looked = powerOfTen(p);
    if (p >= 0 && p <= exactPowerLimit) {
      const std::uint64_t power = wholePowersOfTen[p];
      const int q = static_cast<int>(std::bit_width(power)) - 1;
      EXPECT_TRUE(sameBits(looked.m, static_cast<Extended>(power) * powerOfTwo(-q))) << p;
      EXPECT_EQ(looked.q, q) << p;
      continue;
    }
    const PowerOfTen computed = computedPowerOfTen(p);
    EXPECT_TRUE(sameBits(looked.m, computed.m))
        << p << ": " << static_cast<double>(looked.m) << " against " << static_cast<double>(computed.m);
    EXPECT_EQ(looked.q, computed.q) << p;
  }
}

TEST(PowerOfTenTest, TheConstantsAreRoundedTo64Bits) {
  // The x87 unit holds both constants, rounded to nearest.
  Extended lg2;
  Extended l2t;
  __asm__("fldlg2" : "=t"(lg2));
  __asm__("fldl2t" : "=t"(l2t));
  EXPECT_EQ(log10OfTwo, lg2);
  EXPECT_EQ(log2OfTen, l2t);
  EXPECT_NEAR(static_cast<double>(log10OfTwo), 0.30102999566398119521, 1e-17);
  EXPECT_NEAR(static_cast<double>(log2OfTen), 3.32192809488736234787, 1e-16);
}

// The computed powers carry the error of their roundings. The one that
// grows with |p| is that of t = p log2(10): the constant is off by under a
// third of its last unit, the product by up to half of its last unit, and
// m = 2^(t - q) takes that error times ln 2 into its relative error. On top
// come a few units from 2^h - 1, the sum and the square.
TEST(PowerOfTenTest, ComputedPowersCarryOnlyTheErrorOfTheirRoundings) {
  for (int p = -400; p <= 400; ++p) {
    if (p >= 0 && p <= exactPowerLimit) continue;
    PowerOfTen power = powerOfTen(p);
    ASSERT_GE(power.m, 1.0L) << p;
    ASSERT_LT(power.m, 2.0L) << p;
    const Extended t = static_cast<Extended>(p) * log2OfTen;
    int tExponent;
    std::frexp(t, &tExponent);
    const long double constantError = 0.2859L * 0x1p-62L * std::abs(p);
    const long double productError = std::ldexp(1.0L, tExponent - 65);
    const long double allowed = 2 * 0.6932L * (constantError + productError) * 0x1p63L + 3;
    long double units = exact::unitsFromPowerOfTen(std::ldexp(power.m, power.q), p);
    EXPECT_LE(units, allowed) << p;
  }
}

TEST(PowerOfTenTest, TheFirstComputedPowersBelowTheTable) {
  // Ten to the minus one and minus two as the free format needs them for
  // 10^16 and 10^17: at or above the exact value, so that those print as
  // "1E+016" and "1E+017".
  PowerOfTen tenth = powerOfTen(-1);
  EXPECT_EQ(tenth.q, -4);
  EXPECT_GE(tenth.m, 1.6L);
}

#if defined(__SIZEOF_FLOAT128__) && defined(__GNUC__)
__extension__ typedef __float128 Quad;

// 2^h - 1 by its series in 113-bit arithmetic: far more exact than the
// 64 bits under test.
Quad referenceTwoToPowerMinusOne(Quad h) {
  // ln 2 = 2 atanh(1/3) = 2 sum (1/3)^(2j+1) / (2j+1)
  Quad ln2 = 0;
  Quad ninth = Quad(1) / 9;
  Quad term = Quad(1) / 3;
  for (int j = 0; j < 80; ++j) {
    ln2 += term / (2 * j + 1);
    term *= ninth;
  }
  ln2 *= 2;
  Quad x = h * ln2;
  Quad sum = 0;
  Quad power = 1;
  for (int n = 1; n < 60; ++n) {
    power = power * x / n;
    sum += power;
  }
  return sum;
}

long double unitsAway(Extended value, Quad reference) {
  int exponent;
  std::frexp(static_cast<long double>(reference), &exponent);
  Quad unit = 1;
  for (int i = 0; i < 64 - exponent; ++i) unit /= 2;
  Quad difference = static_cast<Quad>(value) - reference;
  if (difference < 0) difference = -difference;
  return static_cast<long double>(difference / unit);
}

TEST(PowerOfTenTest, TwoToPowerMinusOneIsWithinOneUnit) {
  std::mt19937_64 random(7);
  long double worst = 0;
  auto check = [&](Extended h) {
    if (h == 0) return;
    long double units = unitsAway(twoToPowerMinusOne(h), referenceTwoToPowerMinusOne(static_cast<Quad>(h)));
    EXPECT_LT(units, 1.0L) << static_cast<double>(h);
    worst = std::max(worst, units);
  };
  // Every h that a power from 10^-400 to 10^400 needs ...
  for (int p = -400; p <= 400; ++p) {
    Extended t = static_cast<Extended>(p) * log2OfTen;
    check((t - std::floor(t)) / 2);
  }
  // ... and h spread over the whole interval, small ones included.
  for (int i = 0; i < 20000; ++i) {
    Extended h = std::ldexp(static_cast<Extended>(random() | (1ULL << 63)), -64 - static_cast<int>(random() % 40));
    check(h / 2);
  }
  RecordProperty("worstUnits", std::to_string(static_cast<double>(worst)));
}
#endif

// The integer estimate of the decimal exponent is the extended product
// rounded, for every binary exponent an extended number can have.
TEST(PowerOfTenTest, TheDecimalExponentEstimateIsTheRoundedExtendedProduct) {
  for (int e = -16445; e <= 16384; ++e) {
    const auto byProduct = static_cast<int>(roundToWhole(static_cast<Extended>(e) * log10OfTwo));
    ASSERT_EQ(decimalExponentEstimate(e), byProduct) << e;
  }
}

}  // namespace
}  // namespace tle
