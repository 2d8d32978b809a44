// The free format, the string form and the printed form against their
// worked values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exact_arithmetic.h"
#include "free_text.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"

namespace tle {
namespace {

// The eccentricity as the field extraction makes it: the whole number read
// from its seven digits, divided by 10 seven times, each quotient rounded
// to a double.
double scaledEccentricity(double whole) {
  double x = whole;
  // The division is done in the extended format and storeDouble rounds it before the next one, so
  // up to seven rounding errors add up. Dividing once by 10^7 would not do: for 6703 that gives
  // the double nearest 0.0006703, while the seven steps end one unit in the last place above it,
  // and the expected texts depend on that difference.
  for (int i = 0; i < 7; ++i) x = storeDouble(static_cast<Extended>(x) / 10);
  return x;
}

// One expected text and the value it comes from. Singles and doubles widen to Extended without
// change, so 0.1 and 0.1f stay different values with different digits. The text holds the sign
// position (a blank or a minus) but not the trailing blank.
struct FormCase {
  std::string what;
  Extended value;
  std::string text;
};

// Checks both forms from one text: the free format must be the string form plus one blank. The
// label tells failing rows apart.
void expectStringForms(const std::vector<FormCase>& cases) {
  for (const FormCase& c : cases) {
    EXPECT_EQ(stringForm(c.value), c.text) << c.what;
    EXPECT_EQ(freeText(c.value), c.text + " ") << c.what;
  }
}

TEST(NumberTextTest, TheValuesTheSystemConverts) {
  // The digits show the value actually stored, not the decimal it was written as. The single
  // nearest 0.0001 lies just below it, so its text starts with 9.99 and its exponent is -005
  // instead of -004.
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
  // Sign position, digit, point, 15 more digits and the five characters of E-004 make 23.
  EXPECT_EQ(stringForm(scaledEccentricity(6703)).size(), 23u);
  // One shorter, because the 16th digit is a zero and trailing zeros are dropped.
  EXPECT_EQ(stringForm(0.00000001f).size(), 22u);
}

// Backs the texts above with full expansions. For 6703 the first 16 significant digits are
// 6703000000000000 and the next is 8, so the last digit rounds up to 1.
TEST(NumberTextTest, TheWorkedValuesHaveTheirExactBinaryValues) {
  EXPECT_EQ(exact::exactDecimal(scaledEccentricity(6703)),
            "0.000670300000000000084122986354628892513574101030826568603515625");
  // One unit in the last place above the double nearest 0.0006703.
  EXPECT_EQ(exact::bitsOf(scaledEccentricity(6703)), exact::bitsOf(0.0006703) + 1);
  EXPECT_EQ(exact::exactDecimal(0.00012341f), "0.000123410005471669137477874755859375");
  EXPECT_EQ(exact::exactDecimal(0.0001f), "0.0000999999974737875163555145263671875");
}

// Unlike the string form, the printed form ends in a blank, also after a negative number.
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
  // Minus zero has a blank in the sign position, not a minus. The two ties show rounding to even:
  // ...456.5 stays at 456 and ...457.5 goes up to 458. The double nearest 2/3 lies slightly below
  // it, so its 16th digit is 6, not 7.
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
  // One value for each range that selects a layout. For 1000000000000000.5 the whole part already
  // uses all 16 digits, and the tie goes to the even 0, so no fraction is printed.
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

// The bound for doubles: sign, digit, point, 15 digits, E, exponent sign, three exponent digits
// and the blank make 24, with the end mark stored after them. Extended values with a four-digit
// exponent can need one more.
TEST(NumberTextTest, TheLongestTexts) {
  EXPECT_EQ(freeText(-DBL_MAX).size(), 24u);
  EXPECT_EQ(freeText(-1.234567890123456e-100).size(), 24u);
  EXPECT_EQ(freeText(-1.234567890123456e-100), "-1.234567890123456E-100 ");
}

}  // namespace
}  // namespace tle
