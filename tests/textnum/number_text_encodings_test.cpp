// Values outside the ordinary numbers: NaN and infinity, which have no
// text, and extended encodings that no single or double widens to.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tle
