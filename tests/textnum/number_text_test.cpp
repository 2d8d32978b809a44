// The free format against its worked values, and the 16 digits against an
// exact computation with whole numbers.
#include "textnum/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact_arithmetic.h"
#include "trap/error_trap.h"
#include "textnum/text_number.h"

namespace tle {
namespace {

std::string freeText(Extended value) {
  FreeText text;
  if (!formatFree(value, text)) return "(no text)";
  EXPECT_EQ(text.bytes[text.length], '\0') << "end mark after the text";
  return std::string(text.view());
}

std::string stringForm(Extended value) { return numberToString(value).str(); }

// The eccentricity as the field extraction makes it: the whole number read
// from its seven digits, divided by 10 seven times, each quotient rounded
// to a double.
double scaledEccentricity(double whole) {
  double x = whole;
  for (int i = 0; i < 7; ++i) x = storeDouble(static_cast<Extended>(x) / 10);
  return x;
}

struct FormCase {
  std::string what;
  Extended value;
  std::string text;
};

void expectStringForms(const std::vector<FormCase>& cases) {
  for (const FormCase& c : cases) {
    EXPECT_EQ(stringForm(c.value), c.text) << c.what;
    EXPECT_EQ(freeText(c.value), c.text + " ") << c.what;
  }
}

TEST(NumberTextTest, TheValuesTheSystemConverts) {
  expectStringForms({
      {"line checksum sum 0", 0.0, " 0"},
      {"line checksum sum 9", 9.0, " 9"},
      {"line checksum sum 10", 10.0, " 10"},
      {"line checksum sum 612", 612.0, " 612"},
      {"eccentricity from 6703", scaledEccentricity(6703), " 6.703000000000001E-004"},
      {"the double nearest 0.0006703", 0.0006703, " 6.703E-004"},
      {"eccentricity from 1234567", scaledEccentricity(1234567), " .1234567"},
      {"eccentricity from 1", scaledEccentricity(1), " 1E-007"},
      {"eccentricity from 4882", scaledEccentricity(4882), " 4.881999999999999E-004"},
      {"eccentricity from 9999999", scaledEccentricity(9999999), " .9999998999999999"},
      {"eccentricity from 7000000", scaledEccentricity(7000000), " .7"},
      {"eccentricity from 100000", scaledEccentricity(100000), " 1E-002"},
      {"eccentricity from 0", scaledEccentricity(0), " 0"},
      {"decay rate, single nearest 0.00012341", 0.00012341f, " 1.234100054716691E-004"},
      {"decay rate, single nearest -0.00001234", -0.00001234f, "-1.233999955729814E-005"},
      {"decay rate, single nearest 0.00000001", 0.00000001f, " 9.99999993922529E-009"},
      {"decay rate, single nearest 0.0001", 0.0001f, " 9.999999747378752E-005"},
  });
  EXPECT_EQ(stringForm(scaledEccentricity(6703)).size(), 23u);
  EXPECT_EQ(stringForm(0.00000001f).size(), 22u);
}

TEST(NumberTextTest, TheWorkedValuesHaveTheirExactBinaryValues) {
  EXPECT_EQ(exact::exactDecimal(scaledEccentricity(6703)),
            "0.000670300000000000084122986354628892513574101030826568603515625");
  // One unit in the last place above the double nearest 0.0006703.
  EXPECT_EQ(exact::bitsOf(scaledEccentricity(6703)), exact::bitsOf(0.0006703) + 1);
  EXPECT_EQ(exact::exactDecimal(0.00012341f), "0.000123410005471669137477874755859375");
  EXPECT_EQ(exact::exactDecimal(0.0001f), "0.0000999999974737875163555145263671875");
}

TEST(NumberTextTest, PrintedFormsKeepTheTrailingBlank) {
  // The satellite count (a single) on the screen, the element-set number
  // (a double) in a file.
  EXPECT_EQ(printedForm(0.0f).view(), " 0 ");
  EXPECT_EQ(printedForm(1.0f).view(), " 1 ");
  EXPECT_EQ(printedForm(25.0f).view(), " 25 ");
  EXPECT_EQ(printedForm(1000.0f).view(), " 1000 ");
  EXPECT_EQ(printedForm(0.0).view(), " 0 ");
  EXPECT_EQ(printedForm(999.0).view(), " 999 ");
  EXPECT_EQ(printedForm(9999.0).view(), " 9999 ");
  EXPECT_EQ(std::string(printedForm(-0.5).view()), "-.5 ");
}

TEST(NumberTextTest, FurtherEdges) {
  expectStringForms({
      {"minus zero", -0.0, " 0"},
      {"0.5", 0.5, " .5"},
      {"-0.5", -0.5, "-.5"},
      {"0.75", 0.75, " .75"},
      {"double nearest 0.1", 0.1, " .1"},
      {"single nearest 0.1", 0.1f, " .1000000014901161"},
      {"double nearest 0.09", 0.09, " 9E-002"},
      {"double nearest 0.05", 0.05, " 5E-002"},
      {"double nearest 1/3", 1.0 / 3.0, " .3333333333333333"},
      {"double nearest 2/3", 2.0 / 3.0, " .6666666666666666"},
      {"-1.5", -1.5, "-1.5"},
      {"double nearest 123.456", 123.456, " 123.456"},
      {"2^52", 4503599627370496.0, " 4503599627370496"},
      {"2^53", 9007199254740992.0, " 9007199254740992"},
      {"1234567890123456.5 (tie to even)", 1234567890123456.5, " 1234567890123456"},
      {"1234567890123457.5 (tie to even)", 1234567890123457.5, " 1234567890123458"},
      {"562949953421311.5", 562949953421311.5, " 562949953421311.5"},
      {"10^16", 1e16, " 1E+016"},
      {"10^17", 1e17, " 1E+017"},
      {"2^-10", 0.0009765625, " 9.765625E-004"},
      {"smallest positive double", std::numeric_limits<double>::denorm_min(), " 4.940656458412465E-324"},
      {"largest double", DBL_MAX, " 1.797693134862316E+308"},
      {"smallest positive single", std::numeric_limits<float>::denorm_min(), " 1.401298464324817E-045"},
      {"largest single", FLT_MAX, " 3.402823466385289E+038"},
      {"-612", -612.0, "-612"},
      {"100", 100.0, " 100"},
      {"4503599627370495 (2^52 - 1)", 4503599627370495.0, " 4503599627370495"},
      {"16-bit integer 726", static_cast<std::int16_t>(726), " 726"},
      {"16-bit integer -32768", static_cast<std::int16_t>(-32768), "-32768"},
      {"1 below 10^16", 9999999999999998.0, " 9999999999999998"},
      {"99365.123456789", 99365.123456789, " 99365.12345678901"},
      {"9999.99996", 9999.99996, " 9999.999959999999"},
  });
}

TEST(NumberTextTest, TheShapes) {
  expectStringForms({
      {"zero", 0.0, " 0"},
      {"whole number below 2^52", 612.0, " 612"},
      {"from 10^15 to below 10^16", 4503599627370496.0, " 4503599627370496"},
      {"from 10^15, not whole", 1000000000000000.5, " 1000000000000000"},
      {"from 1 to below 10^15", 123.456, " 123.456"},
      {"from 0.1 to below 1", 0.5, " .5"},
      {"below 0.1", 0.0009765625, " 9.765625E-004"},
      {"10^16 or more", 1e16, " 1E+016"},
  });
}

TEST(NumberTextTest, NanAndInfinityHaveNoText) {
  FreeText text;
  text.length = 7;
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended infinity = std::numeric_limits<Extended>::infinity();
  EXPECT_FALSE(formatFree(nan, text));
  EXPECT_FALSE(formatFree(infinity, text));
  EXPECT_FALSE(formatFree(-infinity, text));
  for (Extended value : {nan, infinity, -infinity}) {
    const long before = StringStore::used();
    try {
      numberToString(value);
      ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.code, code::overflow);
    }
    EXPECT_EQ(StringStore::used(), before) << "no string is made";
    try {
      printedForm(value);
      ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.code, code::overflow);
    }
  }
}

// Extended encodings that no single or double widens to.
Extended fromEncoding(std::uint64_t significand, std::uint16_t signAndExponent) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &significand, 8);
  std::memcpy(raw + 8, &signAndExponent, 2);
  Extended v;
  std::memcpy(&v, raw, sizeof v);
  return v;
}

TEST(NumberTextTest, EncodingsThatAreNotNormalNumbers) {
  EXPECT_EQ(freeText(fromEncoding(1, 0x0000)), " 0 ") << "extended subnormal";
  EXPECT_EQ(freeText(fromEncoding(1, 0x8000)), " 0 ") << "negative extended subnormal";
  // (Unnormals and pseudo-denormals are not tested: the x87 unit itself
  // turns an unnormal into a NaN, and may normalise a pseudo-denormal, as
  // soon as it loads one, so what reaches formatFree depends on the path
  // the value took.)
  EXPECT_EQ(freeText(fromEncoding(1ULL << 62, 0x7FFF)), "(no text)") << "pseudo-NaN";
  EXPECT_EQ(freeText(fromEncoding(0, 0x7FFF)), "(no text)") << "pseudo-infinity";
  // Extended values beyond the double range keep working; their decimal
  // exponent needs a fourth digit.
  const std::string tiny = freeText(0x1p-16000L);
  EXPECT_EQ(tiny.substr(tiny.size() - 7), "E-4817 ");
  EXPECT_EQ(freeText(1e400L), " 1E+400 ");
}

TEST(NumberTextTest, TheLongestTexts) {
  EXPECT_EQ(freeText(-DBL_MAX).size(), 24u);
  EXPECT_EQ(freeText(-1.234567890123456e-100).size(), 24u);
  EXPECT_EQ(freeText(-1.234567890123456e-100), "-1.234567890123456E-100 ");
}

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
    const long double tieDistance =
        static_cast<long double>(gap) / std::ldexp(static_cast<long double>(quotient), s);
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
      {"1e-11 .. 2^-11", 1e-11, 0x1p-11, 0.015},
      {"1e-30 .. 1e-20", 1e-30, 1e-20, 0.05},
      {"1e-300 .. 1e-290", 1e-300, 1e-290, 0.25},
      {"2^52 .. 1e20", 0x1p52, 1e20, 0.02},
      {"1e290 .. 1e300", 1e290, 1e300, 0.25},
      {"subnormals", 4.9e-324, 2.2e-308, 0.25},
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
