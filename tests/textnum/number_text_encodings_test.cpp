// Values outside the ordinary numbers: NaN and infinity, which have no
// text, and extended encodings that no single or double widens to.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "free_text.h"
#include "textnum/number_text.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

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

// The digits of a double or a single, read off its own encoding, are the
// digits of the value widened to the extended format: every kind of
// encoding (zeros, subnormals, normals, the largest, infinities, NaNs) and
// random bit patterns of both widths.
TEST(NumberTextTest, NarrowEncodingsGiveTheDigitsOfTheirWidenedValues) {
  auto same = [](const DecimalDigits& a, const DecimalDigits& b) {
    return a.sign == b.sign && a.count == b.count && a.exponent == b.exponent &&
           std::memcmp(a.digits, b.digits, static_cast<std::size_t>(a.count)) == 0;
  };
  auto check = [&](auto value) {
    DecimalDigits narrow, wide;
    const bool narrowGiven = generateDigits(value, narrow);
    const bool wideGiven = generateDigits(static_cast<Extended>(value), wide);
    ASSERT_EQ(narrowGiven, wideGiven) << value;
    if (wideGiven) {
      ASSERT_TRUE(same(narrow, wide)) << value;
    }
  };
  using D = std::numeric_limits<double>;
  using F = std::numeric_limits<float>;
  for (double d : {0.0, -0.0, D::denorm_min(), -D::denorm_min(), D::min(), std::nextafter(D::min(), 0.0), D::max(),
                   -D::max(), D::infinity(), -D::infinity(), D::quiet_NaN(), 1.0, 0.1, 6703e-7, 612.0})
    check(d);
  for (float f : {0.0f, -0.0f, F::denorm_min(), F::min(), std::nextafter(F::min(), 0.0f), F::max(), F::infinity(),
                  F::quiet_NaN(), 1.0f, 0.1f, 1.2341e-4f})
    check(f);
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  auto next = [&state] {
    state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Du;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = next();
    check(std::bit_cast<double>(bits));
    check(std::bit_cast<double>(bits >> 12));  // subnormal
    check(std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32)));
    check(std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 41)));  // subnormal
  }
}

}  // namespace
}  // namespace tle
