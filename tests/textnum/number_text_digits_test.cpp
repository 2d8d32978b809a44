// The 16 digits against an exact computation with whole numbers: exactly
// rounded with the exact table of powers, within one in the 16th digit
// with a computed power.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "exact_arithmetic.h"
#include "textnum/number_text.h"

namespace tle {
namespace {

// The exact decimal value of a double rounded to 16 significant digits,
// with how far the value lies from a tie, relative to the value.
struct Rounded {
  std::uint64_t digits;  // 10^15 .. 10^16
  int exponent;
  long double tieDistance;
};

// For doubles v = M / 2^s with 2^-11 <= v < 2^52: whole numbers only.
Rounded roundExactly(double v) {
  int binaryExponent;
  double fraction = std::frexp(v, &binaryExponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int s = 53 - binaryExponent;  // v = m / 2^s, 1 <= s <= 64
  __extension__ typedef unsigned __int128 Wide;
  int scale = 15 - static_cast<int>(std::floor(std::log10(v)));
  for (;;) {
    Wide power = 1;
    for (int i = 0; i < scale; ++i) power *= 10;
    const Wide numerator = static_cast<Wide>(m) * power;
    const Wide quotient = numerator >> s;
    if (quotient >= 10000000000000000ULL) {
      --scale;
      continue;
    }
    if (quotient < 1000000000000000ULL) {
      ++scale;
      continue;
    }
    const Wide remainder = numerator - (quotient << s);
    const Wide half = static_cast<Wide>(1) << (s - 1);
    auto q = static_cast<std::uint64_t>(quotient);
    if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
    const Wide gap = remainder > half ? remainder - half : half - remainder;
    const long double tieDistance = static_cast<long double>(gap) / std::ldexp(static_cast<long double>(quotient), s);
    int exponent = -scale;
    if (q == 10000000000000000ULL) {
      q /= 10;
      ++exponent;
    }
    return {q, exponent, tieDistance};
  }
}

// The generated digits as a whole number and exponent, trailing zeros
// removed; the same for an exactly rounded value.
std::pair<std::uint64_t, int> normalised(std::uint64_t digits, int exponent) {
  while (digits != 0 && digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

std::pair<std::uint64_t, int> generated(Extended value) {
  DecimalDigits d;
  EXPECT_TRUE(generateDigits(value, d));
  std::uint64_t n = 0;
  for (int i = 0; i < d.count; ++i) n = n * 10 + static_cast<std::uint64_t>(d.digits[i] - '0');
  return normalised(n, d.exponent);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int sampleCount = 50000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr int sampleCount = 50000;
#else
constexpr int sampleCount = 1000000;
#endif
#else
constexpr int sampleCount = 1000000;
#endif

// With the exact table of powers (2^-11 to below 2^52) the 16 digits are
// the exactly rounded ones, except near a tie, within the two roundings of
// the product and the correction step (each at most 2^-64 of the value:
// together about one part in 10^19). An exact tie (a value of 10^15 or more
// ending in .5) is computed without error and goes to even.
TEST(NumberTextTest, TableDigitsAreExactlyRoundedAwayFromTies) {
  std::mt19937_64 random(0x7E1E0B5E);
  constexpr long double nearTie = 1.1e-19L;
  int nearTies = 0;
  int exactTies = 0;
  int mismatches = 0;
  for (int i = 0; i < sampleCount; ++i) {
    const int binaryExponent = -11 + static_cast<int>(random() % 63);  // 2^-11 .. 2^51
    const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52), binaryExponent);
    const Rounded exact = roundExactly(v);
    if (exact.tieDistance > 0 && exact.tieDistance < nearTie) {
      ++nearTies;
      continue;
    }
    if (exact.tieDistance == 0) ++exactTies;
    const auto expected = normalised(exact.digits, exact.exponent);
    const auto got = generated(v);
    if (got != expected) {
      ++mismatches;
      if (mismatches <= 10) {
        ADD_FAILURE() << exact::exactDecimal(v) << ": digits " << got.first << "E" << got.second << ", exactly rounded "
                      << expected.first << "E" << expected.second;
      }
    }
    // The sign changes nothing but the sign position.
    if (i % 16 == 0) {
      DecimalDigits d;
      ASSERT_TRUE(generateDigits(-static_cast<Extended>(v), d));
      EXPECT_EQ(d.sign, '-');
      EXPECT_EQ(generated(-static_cast<Extended>(v)), got);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_LT(nearTies, sampleCount / 1000);
  EXPECT_GT(exactTies, 0);
  RecordProperty("nearTies", nearTies);
  RecordProperty("exactTies", exactTies);
}

// Any finite non-zero double rounded exactly to 16 significant digits, from
// its exact decimal expansion (slow: for samples of a few thousand).
std::pair<std::uint64_t, int> roundExpansion(double v) {
  std::string expansion = exact::exactDecimal(std::fabs(v));
  std::size_t point = expansion.find('.');
  int pointPosition = static_cast<int>(point == std::string::npos ? expansion.size() : point);
  std::string digits;
  for (char c : expansion) {
    if (c != '.') digits.push_back(c);
  }
  std::size_t first = digits.find_first_not_of('0');
  // The value is 0.digits[first..] * 10^(pointPosition - first).
  int exponent = pointPosition - static_cast<int>(first) - 16;
  std::string significant = digits.substr(first);
  significant.resize(std::max<std::size_t>(significant.size(), 17), '0');
  std::uint64_t q = std::stoull(significant.substr(0, 16));
  std::string rest = significant.substr(16);
  int versusHalf = 0;
  if (rest[0] > '5') {
    versusHalf = 1;
  } else if (rest[0] < '5') {
    versusHalf = -1;
  } else {
    versusHalf = rest.find_first_not_of('0', 1) == std::string::npos ? 0 : 1;
  }
  if (versusHalf > 0 || (versusHalf == 0 && (q & 1) != 0)) ++q;
  return normalised(q, exponent);
}

struct Band {
  const char* what;
  double low;
  double high;
  double mostDiffering;  // the share of values whose 16th digit may differ
};

// With a computed power of ten the 16th digit carries its error: it may
// differ by one from the exactly rounded digit, more often the larger |p|,
// but never by more than one.
TEST(NumberTextTest, ComputedPowerDigitsDifferByOneAtMost) {
  const std::vector<Band> bands = {
      {"1e-11 .. 2^-11", 1e-11, 0x1p-11, 0.015},  {"1e-30 .. 1e-20", 1e-30, 1e-20, 0.05},
      {"1e-300 .. 1e-290", 1e-300, 1e-290, 0.25}, {"2^52 .. 1e20", 0x1p52, 1e20, 0.02},
      {"1e290 .. 1e300", 1e290, 1e300, 0.25},     {"subnormals", 4.9e-324, 2.2e-308, 0.25},
  };
  std::mt19937_64 random(1);
  for (const Band& band : bands) {
    const int samples = 3000;
    int differing = 0;
    for (int i = 0; i < samples; ++i) {
      // Uniform in the logarithm, then the double nearest.
      double u = std::ldexp(static_cast<double>(random() >> 11), -53);
      double v = std::exp(std::log(band.low) + u * (std::log(band.high) - std::log(band.low)));
      auto expected = roundExpansion(v);
      auto got = generated(v);
      if (got == expected) continue;
      ++differing;
      // Compare as 16-digit numbers at the same exponent.
      auto widen = [](std::pair<std::uint64_t, int> n) {
        while (n.first < 1000000000000000ULL) {
          n.first *= 10;
          --n.second;
        }
        return n;
      };
      auto a = widen(got);
      auto b = widen(expected);
      bool byOne = (a.second == b.second && (a.first - b.first == 1 || b.first - a.first == 1)) ||
                   (a.first == 1000000000000000ULL && b.first == 9999999999999999ULL && a.second == b.second + 1) ||
                   (b.first == 1000000000000000ULL && a.first == 9999999999999999ULL && b.second == a.second + 1);
      EXPECT_TRUE(byOne) << band.what << ": " << exact::exactDecimal(v) << " gives " << got.first << "E" << got.second
                         << ", exactly rounded " << expected.first << "E" << expected.second;
    }
    const double share = static_cast<double>(differing) / samples;
    EXPECT_LE(share, band.mostDiffering) << band.what;
    RecordProperty(band.what, std::to_string(share));
  }
}

TEST(NumberTextTest, ExactlyRoundedReferenceSelfCheck) {
  // 2^-10 and a few hand values.
  EXPECT_EQ(normalised(roundExactly(0.0009765625).digits, roundExactly(0.0009765625).exponent),
            (std::pair<std::uint64_t, int>{9765625, -10}));
  Rounded third = roundExactly(1.0 / 3.0);
  EXPECT_EQ(third.digits, 3333333333333333ULL);
  EXPECT_EQ(third.exponent, -16);
  Rounded tie = roundExactly(1234567890123456.5);
  EXPECT_EQ(tie.digits, 1234567890123456ULL);
  EXPECT_EQ(tie.tieDistance, 0.0L);
}

}  // namespace
}  // namespace tle
