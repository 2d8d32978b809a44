// Pictures against their worked examples, the calling order through a
// picture of several fields, and the errors.
#include "textnum/picture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/raised_code.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

// The eccentricity as the field extraction makes it from its field.
double eccentricityFrom(const char* field) {
  double x = storeDouble(readNumber(field));
  for (int i = 0; i < 7; ++i) x = storeDouble(static_cast<Extended>(x) / 10);
  return x;
}

using testing::raisedCode;

struct PictureCase {
  const char* picture;
  std::string what;
  Extended value;
  const char* freeText;
  const char* result;
  int length;
};

TEST(PictureTest, WorkedExamples) {
  const std::vector<PictureCase> cases = {
      {"######.########", "105123.12345678", 105123.12345678, " 105123.12345678 ", "105123.12345678", 15},
      {"######.########", "99365.5", 99365.5, " 99365.5 ", " 99365.50000000", 15},
      {"######.########", "0", 0.0, " 0 ", "     0.00000000", 15},
      {"######.########", "99365.123456789", 99365.123456789, " 99365.12345678901 ", " 99365.12345679", 15},
      {"######.########", "1999999.5", 1999999.5, " 1999999.5 ", "%1999999.5 ", 11},
      {"#####.####", "51.6416", 51.6416, " 51.6416 ", "   51.6416", 10},
      {"#####.####", "0", 0.0, " 0 ", "    0.0000", 10},
      {"#####.####", "180", 180.0, " 180 ", "  180.0000", 10},
      {"#####.####", "-12.5", -12.5, "-12.5 ", "  -12.5000", 10},
      {"#####.####", "-1234.5", -1234.5, "-1234.5 ", "-1234.5000", 10},
      {"#####.####", "-12345.5", -12345.5, "-12345.5 ", "%-12345.5 ", 10},
      {"#####.####", "123456.7", 123456.7, " 123456.7 ", "%123456.7 ", 10},
      {"#####.####", "359.99996", 359.99996, " 359.99996 ", "  360.0000", 10},
      {"#####.####", "9999.99996", 9999.99996, " 9999.999959999999 ", "10000.0000", 10},
      {"#####.####", "99999.99996", 99999.99996, " 99999.99996 ", "%99999.99996 ", 13},
      {"#####.####", "0.5", 0.5, " .5 ", "    0.5000", 10},
      {"#####.####", "-0.5", -0.5, "-.5 ", "   -0.5000", 10},
      {"#####.####", "51.64165", 51.64165, " 51.64165 ", "   51.6417", 10},
      {"#####.####", "-0.00004", -0.00004, "-4E-005 ", "   -0.0000", 10},
      {"#####.####", "-1E-37", -1e-37, "-1E-037 ", "    0.0000", 10},
      {"####.#######", "eccentricity from \"0006703\"", eccentricityFrom("0006703"), " 6.703000000000001E-004 ",
       "   0.0006703", 12},
      {"####.#######", "0.0006703", 0.0006703, " 6.703E-004 ", "   0.0006703", 12},
      {"####.#######", "0", 0.0, " 0 ", "   0.0000000", 12},
      {"####.#######", "0.1234567", 0.1234567, " .1234567 ", "   0.1234567", 12},
      {"####.#######", "0.99999996", 0.99999996, " .99999996 ", "   1.0000000", 12},
      {"####.#######", "eccentricity from \"0000001\"", eccentricityFrom("0000001"), " 1E-007 ", "   0.0000001", 12},
      {"####.#######", "0.00000005", 0.00000005, " 5E-008 ", "   0.0000001", 12},
      {"####.#######", "0.00000004", 0.00000004, " 4E-008 ", "   0.0000000", 12},
      {"#####.########", "15.72125391", 15.72125391, " 15.72125391 ", "   15.72125391", 14},
      {"#####.########", "16", 16.0, " 16 ", "   16.00000000", 14},
      {"#####.########", "123456.5", 123456.5, " 123456.5 ", "%123456.5 ", 10},
      {"#####.########", "99999.999999999", 99999.999999999, " 99999.999999999 ", "%99999.999999999 ", 17},
      {"#####", "56353", 56353.0, " 56353 ", "56353", 5},
      {"#####", "7", 7.0, " 7 ", "    7", 5},
      {"#####", "0", 0.0, " 0 ", "    0", 5},
      {"#####", "726 (16-bit integer)", static_cast<std::int16_t>(726), " 726 ", "  726", 5},
      {"#####", "100000", 100000.0, " 100000 ", "%100000 ", 8},
      {"#####", "-7", -7.0, "-7 ", "   -7", 5},
      {"#####", "-12345", -12345.0, "-12345 ", "%-12345 ", 8},
      {"#####", "2.5", 2.5, " 2.5 ", "    3", 5},
      {"#####", "99999.5", 99999.5, " 99999.5 ", "%99999.5 ", 9},
      {"#####", "-0.4", -0.4, "-.4 ", "   -0", 5},
  };
  PictureFormatter formatter;
  for (const PictureCase& c : cases) {
    FreeText text;
    ASSERT_TRUE(formatFree(c.value, text));
    EXPECT_EQ(text.view(), c.freeText) << c.picture << " " << c.what;
    formatter.setPicture(c.picture);
    Text result = formatter.formatPictureNumber(c.value);
    EXPECT_EQ(result.str(), c.result) << c.picture << " " << c.what;
    EXPECT_EQ(result.length(), c.length) << c.picture << " " << c.what;
  }
}

TEST(PictureTest, WholeTextField) {
  PictureFormatter formatter;
  formatter.setPicture("&");
  EXPECT_EQ(formatter.formatPictureText(" 1.2341E-004").str(), " 1.2341E-004");
  formatter.setPicture("&");
  EXPECT_EQ(formatter.formatPictureText("").str(), "");
  // The same picture serves again: after its last field it starts over.
  EXPECT_EQ(formatter.formatPictureText("again").str(), "again");
}

TEST(PictureTest, FurtherEdges) {
  PictureFormatter formatter;
  auto format = [&](const char* picture, Extended value) {
    formatter.setPicture(picture);
    return formatter.formatPictureNumber(value).str();
  };
  EXPECT_EQ(format("#####.####", -0.0), "    0.0000") << "minus zero has no \"-\"";
  EXPECT_EQ(format("#####", -0.0), "    0");
  EXPECT_EQ(format("#####", 0.5), "    1");
  EXPECT_EQ(format("#####", 0.49), "    0");
  EXPECT_EQ(format("#####", -99999.5), "%-99999.5 ");
  EXPECT_EQ(format("#####", -9999.4), "-9999");
  EXPECT_EQ(format("#####", -9999.6), "%-9999.6 ") << "rounded to 10000, the \"-\" finds no place";
  EXPECT_EQ(format("#####", 99999.0), "99999");
  // A field without integer places writes no "0" before the point.
  EXPECT_EQ(format(".####", 0.25), ".2500");
  EXPECT_EQ(format(".####", -0.25), "%-.25 ") << "the \"-\" finds no place";
  EXPECT_EQ(format(".##", 0.0), "%0 ") << "zero has one integer digit";
  // A point without decimal places is not written but counts in the width.
  EXPECT_EQ(format("###.", 12.6), "  13");
  // Positions past the 16 significant digits show "0".
  EXPECT_EQ(format("#.####################", 1.0 / 3.0), "0.33333333333333330000");
  EXPECT_EQ(format("###################", 1e18), "1000000000000000000");
  // The longest overflow form: a negative value in exponent form.
  const std::string longest = format("#", -DBL_MAX);
  EXPECT_EQ(longest, "%-1.797693134862316E+308 ");
  EXPECT_EQ(longest.size(), 25u);
  EXPECT_EQ(format("#####", 1e300), "%1E+300 ");
  // Exponent -36 is still shifted; below it the value is zero.
  // (The double nearest 1e-36 lies below it: " 9.999999999999999E-037 ".)
  EXPECT_EQ(format("##.####", -2e-36), "-0.0000");
  EXPECT_EQ(format("#.####", -2e-36), "%-2E-036 ") << "no place for the \"-\"";
  EXPECT_EQ(format("##.####", -1e-36), " 0.0000");
  EXPECT_EQ(format("##.####", -1e-37), " 0.0000");
  EXPECT_EQ(format("#.####", 0.00005), "0.0001");
  EXPECT_EQ(format("#.####", 0.000049999), "0.0000");
  // A carry out of the first digit of a value below 1.
  EXPECT_EQ(format("##.#", 0.96), " 1.0");
  EXPECT_EQ(format("#.#", 9.99), "%9.99 ");
  // A field of the largest width and decimal places.
  const std::string wide(200, '#');
  const std::string widePicture = "#." + std::string(253, '#');
  EXPECT_EQ(format(wide.c_str(), 7.0), std::string(199, ' ') + "7");
  const std::string fraction = format(widePicture.c_str(), 0.5);
  EXPECT_EQ(fraction.size(), 255u);
  EXPECT_EQ(fraction.substr(0, 4), "0.50");
  EXPECT_EQ(fraction.find_first_not_of('0', 3), std::string::npos);
}

TEST(PictureTest, LiteralTextAndSeveralFields) {
  PictureFormatter formatter;
  // ("," "." "-" "+" "*" "$" "^" belong to numeric fields: none in the text.)
  formatter.setPicture("Inclination ###.## deg; set & (no ##)");
  EXPECT_EQ(formatter.formatPictureNumber(51.6416).str(), "Inclination  51.64 deg; set ");
  // The next field is the text field.
  EXPECT_EQ(formatter.formatPictureText("ISS").str(), "ISS (no ");
  EXPECT_EQ(formatter.formatPictureNumber(7).str(), " 7)");
  // The end of the picture was reached: from the start again.
  EXPECT_EQ(formatter.formatPictureNumber(0.004).str(), "Inclination   0.00 deg; set ");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::wrongPictureField);
  EXPECT_EQ(formatter.formatPictureText("x").str(), "x (no ");

  // A literal after "_", and the reserved numeric characters widening a field.
  formatter.setPicture("_#_&=###");
  EXPECT_EQ(formatter.formatPictureNumber(5).str(), "#&=  5");
  formatter.setPicture("$$##");
  EXPECT_EQ(formatter.formatPictureNumber(5).str(), "   5");
}

TEST(PictureTest, TextFieldIsCutWithItsPrefixAt255Bytes) {
  PictureFormatter formatter;
  formatter.setPicture("ab&cd");
  const Text longText(std::string(300, 'x'));
  const std::string result = formatter.formatPictureText(longText).str();
  EXPECT_EQ(result.size(), 255u + 2u);
  EXPECT_EQ(result.substr(0, 3), "abx");
  EXPECT_EQ(result.substr(result.size() - 3), "xcd");
}

TEST(PictureTest, Errors) {
  PictureFormatter formatter;
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::invalidArgument) << "no picture yet";

  formatter.setPicture("#####");
  EXPECT_EQ(raisedCode([&] { formatter.setPicture(std::string(256, '#')); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::invalidArgument)
      << "the previous picture is discarded";
  EXPECT_EQ(raisedCode([&] { formatter.setPicture(std::string(255, '#')); }), 0);
  EXPECT_EQ(formatter.formatPictureNumber(1).length(), 255);

  formatter.setPicture("&");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::wrongPictureField);
  // A text field met first is reported before a value without text.
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(std::numeric_limits<Extended>::quiet_NaN()); }),
            code::wrongPictureField);
  formatter.setPicture("#.##");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureText("x"); }), code::wrongPictureField);
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(std::numeric_limits<Extended>::quiet_NaN()); }),
            code::overflow);
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(std::numeric_limits<Extended>::infinity()); }),
            code::overflow);
  // After the errors the picture is still current and unmoved.
  EXPECT_EQ(formatter.formatPictureNumber(1.5).str(), "1.50");

  formatter.setPicture("no field");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::invalidArgument);
  formatter.setPicture("");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureText("x"); }), code::invalidArgument);

  // A failed call makes no string.
  const long before = StringStore::used();
  formatter.setPicture("&");
  EXPECT_EQ(raisedCode([&] { formatter.formatPictureNumber(1); }), code::wrongPictureField);
  EXPECT_EQ(StringStore::used(), before);
}

}  // namespace
}  // namespace tle

namespace tle {
namespace {

// The digits taken straight from the digit generator give the field that
// forming the free-format text and reading it back gives, for every kind
// of value the system formats: doubles across their whole range (with the
// small and subnormal ones), singles, and 16-bit integers.
TEST(PictureTest, DigitsStraightFromTheGeneratorMatchTheFreeTextReadBack) {
  const char* pictures[] = {"######.########", "#####.####", "####.#######", "#####.########",
                            "#####",           "#.#",        ".##",          "##"};
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  PictureFormatter byDigits;
  PictureFormatter byText;
  auto check = [&](Extended value) {
    for (const char* picture : pictures) {
      byDigits.setPicture(picture);
      byText.setPicture(picture);
      std::string fast(byDigits.formatPictureNumberInPlace(value));
      std::string reference(byText.formatPictureNumberByFreeText(value));
      ASSERT_EQ(fast, reference) << picture << " " << static_cast<double>(value);
    }
  };
  for (int i = 0; i < 40000; ++i) {
    std::uint64_t bits = next();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) check(d);
    // Values near the fields' scales, where rounding and carries happen.
    double near = static_cast<double>(static_cast<std::int64_t>(bits % 2000000000000LL) - 1000000000000LL) /
                  static_cast<double>(std::uint64_t{1} << (bits >> 58));
    check(near);
    float f;
    std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
    std::memcpy(&f, &fbits, sizeof f);
    if (std::isfinite(f)) check(f);
    check(static_cast<std::int16_t>(bits & 0xFFFF));
  }
  for (double v : {0.0, -0.0, 0.5, -0.5, 99999.5, 9999.99996, 359.99996, 1e-37, -1e-37, 1e16, 1e17, 5e-324,
                   1.7976931348623157e308, 0.00000005, 0.99999996})
    check(v);
}

}  // namespace
}  // namespace tle
