/*
 * These tests cover how the two element lines are cut into field texts, how the texts become
 * numbers, and how digit sums are taken over them. extractFields gets a window of three lines and
 * returns texts, numbers and the sum of the texts together, so most tests change one field with
 * withField and look at the outcome. The fast paths, such as tenthOfStored, decayOfStandardColumns
 * and the wide sums, are held against a slow reference, mostly bit by bit. Random input comes from
 * generators with fixed seeds, so a failure repeats on the next run.
 */
#include "conversion/element_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "conversion/block_sum.h"
#include "support/element_sets.h"
#include "textnum/number_text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using namespace tle::testing;

LineWindow windowOf(const std::string& line1, const std::string& line2) {
  return LineWindow{Text("NAME"), Text(line1), Text(line2)};
}

TEST(ElementFieldsTest, TheWorkedExampleSlicesAndReads) {
  ElementFields f = extractFields(windowOf(exampleLine1, exampleLine2));
  EXPECT_EQ(f.catalogText.str(), "25544");
  // The year 05 gets a "1" put in front, which makes the text one character longer than the field
  // in the line.
  EXPECT_EQ(f.epochText.str(), "105123.12345678");
  EXPECT_EQ(f.decayText.str(), " .00012341");
  EXPECT_EQ(f.elementSetText.str(), " 999");
  EXPECT_EQ(f.inclinationText.str(), " 51.6416");
  EXPECT_EQ(f.nodeText.str(), "247.4627");
  EXPECT_EQ(f.eccentricityText.str(), "0006703");
  EXPECT_EQ(f.perigeeText.str(), "130.5360");
  EXPECT_EQ(f.anomalyText.str(), "325.0288");
  EXPECT_EQ(f.motionText.str(), "15.72125391");
  EXPECT_EQ(f.revolutionText.str(), "56353");
  // Comparing bit patterns pins the exact double or single. A decimal comparison could hide a
  // difference in the last bit.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(f.epoch), 0x40F9AA31F9ADD109u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f.decay), 0x3901679Fu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(f.inclination), 0x4049D21FF2E48E8Au);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(f.motion), 0x402F714831471FCFu);
  EXPECT_EQ(f.elementSet, 999);
  EXPECT_EQ(f.revolution, 56353);
  EXPECT_EQ(numberToString(f.eccentricity).str(), " 6.703000000000001E-004");
}

TEST(ElementFieldsTest, EpochCenturyAndBlanks) {
  struct Row {
    const char* field;
    const char* text;
  };
  // Years up to 57 get a "1" in front and years from 58 on stay as they are. Blanks before the
  // point are read as zeros: " 5123" gives 105123 and "99 12" gives 99012. A blank after the
  // decimals stays a blank, as the last row shows.
  for (Row r : {Row{"98365.50000000", "98365.50000000"}, Row{"05123.12345678", "105123.12345678"},
                Row{"57001.00000000", "157001.00000000"}, Row{"58001.00000000", "58001.00000000"},
                Row{" 5123.12345678", "105123.12345678"}, Row{"99 12.50000000", "99012.50000000"},
                Row{"05 23.1234567 ", "105023.1234567 "}}) {
    ElementFields f = extractFields(windowOf(withField(exampleLine1, 19, r.field), exampleLine2));
    EXPECT_EQ(f.epochText.str(), r.text) << r.field;
  }
  ElementFields f = extractFields(windowOf(withField(exampleLine1, 19, "98365.50000000"), exampleLine2));
  // 98365.5 is exact in binary, so plain equality is enough here.
  EXPECT_EQ(f.epoch, 98365.5);
}

TEST(ElementFieldsTest, DecayFieldFinalZeroBecomesOne) {
  struct Row {
    const char* field;
    const char* text;
    const char* rate;
  };
  // Only a "0" in the very last column becomes "1". In " .0625    " the last column is a blank, so
  // nothing changes, and " .0000000 " stays a true zero. The rate is printed from a single, which
  // is why .00001234 comes out as 1.2339E-005.
  for (Row r : {Row{" .00000000", " .00000001", " 9.9999E-009"}, Row{"-.00012340", "-.00012341", "-1.2341E-004"},
                Row{" .00012341", " .00012341", " 1.2341E-004"}, Row{"-.00001234", "-.00001234", "-1.2339E-005"},
                Row{" .00010001", " .00010001", " 1.0001E-004"}, Row{" .00000123", " .00000123", " 1.2299E-006"},
                Row{" .0625    ", " .0625    ", " 6.25E-002"}, Row{" .03125   ", " .03125   ", " 3.125E-002"},
                Row{" .12345678", " .12345678", " .1234567835"}, Row{" .0000000 ", " .0000000 ", " 0"}}) {
    ElementFields f = extractFields(windowOf(withField(exampleLine1, 34, r.field), exampleLine2));
    EXPECT_EQ(f.decayText.str(), r.text) << r.field;
    EXPECT_EQ(decayRateText(f.decay).str(), r.rate) << r.field;
  }
}

// The decay rate of standard columns, read in one division, against the
// rules' reading of the normalised text and its store: the same bits for
// both signs, at the edges and over random digits. (Every one of the
// 2 x 10^8 columns was checked once by bench/compare_paths --decay.)
TEST(ElementFieldsTest, StandardDecayColumnsReadAsTheRulesReadThem) {
  // Takes the columns by value because it edits its own copy. It applies the final-zero rule first
  // and then reads and stores the number the long way.
  auto byTheRules = [](std::string columns) {
    if (columns.back() == '0') columns.back() = '1';
    return storeSingle(readNumberExact(columns));
  };
  // The edges: all zeros, which turns into 1 in the last place, all nines, single digits at either
  // end, and values with and without a final zero.
  std::vector<std::string> digits = {"00000000", "00000001", "00000010", "99999999", "10000000",
                                     "00012341", "00000036", "50000000", "00000005", "99999990"};
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    char eight[9];
    // The upper half of the state is reduced to below 10^8 and padded to eight digits, so 1234
    // becomes "00001234". The ninth char holds the terminating zero.
    std::snprintf(eight, sizeof eight, "%08u", static_cast<unsigned>((state >> 32) % 100000000u));
    digits.emplace_back(eight);
  }
  for (const std::string& d : digits) {
    for (char sign : {' ', '-'}) {
      const std::string columns = std::string(1, sign) + "." + d;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(decayOfStandardColumns(columns.c_str())),
                std::bit_cast<std::uint32_t>(byTheRules(columns)))
          << columns;
    }
  }
}

TEST(ElementFieldsTest, EccentricityIsDividedSevenTimes) {
  struct Row {
    const char* field;
    const char* stringForm;
  };
  // Each of the seven divisions rounds, and the error can show: 0004882 prints as
  // 4.881999999999999E-004, not 4.882E-004. One division by 10^7 would not have to give the same
  // digits.
  for (Row r : {Row{"0000000", " 0"}, Row{"1234567", " .1234567"}, Row{"0000001", " 1E-007"},
                Row{"0004882", " 4.881999999999999E-004"}, Row{"9999999", " .9999998999999999"}, Row{"7000000", " .7"},
                Row{"0100000", " 1E-002"}}) {
    ElementFields f = extractFields(windowOf(exampleLine1, withField(exampleLine2, 27, r.field)));
    EXPECT_EQ(numberToString(f.eccentricity).str(), r.stringForm) << r.field;
  }
}

TEST(ElementFieldsTest, ANumberTooLargeForItsTypeRaises6) {
  // 1E39 is beyond the largest single, about 3.4E38, and 999E306 beyond the largest double, about
  // 1.8E308. The eccentricity would fit again after its divisions by ten, so the error has to come
  // from the reading itself.
  for (auto [column, field, line] :
       {std::tuple{34, " 1E39     ", 1}, std::tuple{9, "999E306 ", 2}, std::tuple{27, "999E306", 2}}) {
    std::string line1 = line == 1 ? withField(exampleLine1, column, field) : exampleLine1;
    std::string line2 = line == 2 ? withField(exampleLine2, column, field) : exampleLine2;
    // Putting off the numbers must not put off the error. These texts have an exponent and are not
    // plain, so both modes read them at once and raise the same code.
    for (FieldNumbers numbers : {FieldNumbers::all, FieldNumbers::asNeeded}) {
      int code = 0;
      try {
        extractFields(windowOf(line1, line2), numbers);
      } catch (const RaisedError& e) {
        code = e.code;
      }
      EXPECT_EQ(code, 6) << field;
    }
  }
}

// Read as needed, the plain fields wait, with their number as it would
// have been read; every other field is read at once.
TEST(ElementFieldsTest, NumbersAsNeededLeaveOnlyThePlainFieldsUnread) {
  const std::string line2 = withField(exampleLine2, 18, "+47.4627");  // a sign: not plain
  const ElementFields all = extractFields(windowOf(exampleLine1, line2));
  const ElementFields later = extractFields(windowOf(exampleLine1, line2), FieldNumbers::asNeeded);
  EXPECT_EQ(all.unread, 0u);
  struct Row {
    // A reference into the fields of "later", which outlives the loop, so the text is read just as
    // extractFields left it.
    const FieldText& text;
    double all;
    double later;
    unsigned bit;
  };
  for (Row r : {Row{later.epochText, all.epoch, later.epoch, ElementFields::epochUnread},
                Row{later.elementSetText, all.elementSet, later.elementSet, ElementFields::elementSetUnread},
                Row{later.inclinationText, all.inclination, later.inclination, ElementFields::inclinationUnread},
                Row{later.perigeeText, all.perigee, later.perigee, ElementFields::perigeeUnread},
                Row{later.anomalyText, all.anomaly, later.anomaly, ElementFields::anomalyUnread},
                Row{later.motionText, all.motion, later.motion, ElementFields::motionUnread},
                Row{later.revolutionText, all.revolution, later.revolution, ElementFields::revolutionUnread}}) {
    // For a waiting field three things hold together: its bit is set in unread, its number is
    // still 0, and fieldNumber on its text gives the very bits that reading at once gives. Code
    // that uses a number without looking at its bit would work with 0.
    EXPECT_NE(later.unread & r.bit, 0u) << r.text.str();
    EXPECT_EQ(r.later, 0.0) << r.text.str();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fieldNumber(r.text)), std::bit_cast<std::uint64_t>(r.all)) << r.text.str();
  }
  // The sign makes the node field not plain, so its bit is clear and its number is there already.
  EXPECT_EQ(later.unread & ElementFields::nodeUnread, 0u);
  EXPECT_EQ(later.node, all.node);
  EXPECT_EQ(later.node, 47.4627);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(later.eccentricity), std::bit_cast<std::uint64_t>(all.eccentricity));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(later.decay), std::bit_cast<std::uint32_t>(all.decay));
  // The sum is taken over the texts, so it cannot depend on when the numbers are read.
  EXPECT_EQ(later.fieldTextSum, all.fieldTextSum);
}

// The division step in doubles against the extended division and its
// store: every seven-digit eccentricity field through its seven steps, and
// doubles of every magnitude, the subnormal ones and the limits included.
TEST(ElementFieldsTest, ATenthInDoublesIsTheExtendedDivisionStored) {
  // The reference: divide in extended precision, then round once more when storing as a double.
  // The fast form has to reproduce both roundings.
  auto extended = [](double v) { return storeDouble(static_cast<Extended>(v) / 10.0L); };
  for (int n = 0; n < 10'000'000; ++n) {
    // The two chains run side by side, each fed with its own last result, as the seven steps for
    // an eccentricity field are. The loop covers every field from 0000000 to 9999999.
    double fast = n, exact = n;
    for (int step = 0; step < 7; ++step) {
      fast = tenthOfStored(fast);
      exact = extended(exact);
    }
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(exact)) << n;
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 2'000'000; ++i) {
    // The mask clears the lowest exponent bit, so an exponent of all ones, 0x7FF, becomes 0x7FE
    // and neither infinity nor NaN can occur. The sign and the whole fraction stay random.
    const double v = std::bit_cast<double>(next() & 0xFFEFFFFFFFFFFFFFu);  // finite: exponent below all ones
    ASSERT_EQ(std::bit_cast<std::uint64_t>(tenthOfStored(v)), std::bit_cast<std::uint64_t>(extended(v))) << v;
  }
  // The limit tenthInDoubleFrom is tried with both signs and together with its neighbour nearer to
  // zero. Signed zeros need the bit comparison, since == takes 0.0 and -0.0 for equal.
  for (double v : {0.0, -0.0, tenthInDoubleFrom, -tenthInDoubleFrom, std::nextafter(tenthInDoubleFrom, 0.0),
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::denorm_min()}) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(tenthOfStored(v)), std::bit_cast<std::uint64_t>(extended(v))) << v;
  }
}

// The digit sum of the fields' texts, whatever the lines' lengths: a field
// clipped at the end of its line adds the bytes it has and nothing from
// beyond the line. Checked against the texts themselves, summed one by one.
TEST(ElementFieldsTest, TheFieldTextSumIsThatOfTheTextsCutAlsoFromShortLines) {
  struct Row {
    std::size_t line1Length, line2Length;
  };
  for (Row r : {Row{69, 69}, Row{68, 68}, Row{69, 40}, Row{40, 69}, Row{33, 69}, Row{69, 20}, Row{18, 9}, Row{3, 3},
                Row{0, 0}, Row{60, 52}}) {
    const ElementFields f =
        extractFields(windowOf(exampleLine1.substr(0, r.line1Length), exampleLine2.substr(0, r.line2Length)));
    BlockSum texts;
    // The decay and the eccentricity are not in this list, so fieldTextSum does not cover them.
    // Whoever needs a block's sum has to add their printed forms separately.
    for (const FieldText* t : {&f.catalogText, &f.epochText, &f.elementSetText, &f.inclinationText, &f.nodeText,
                               &f.perigeeText, &f.anomalyText, &f.motionText, &f.revolutionText})
      texts.addText(t->str());
    EXPECT_EQ(f.fieldTextSum, texts.blockSum) << r.line1Length << " and " << r.line2Length << " characters";
  }
}

TEST(ElementFieldsTest, ABlankEndsTheEccentricityNumber) {
  ElementFields f = extractFields(windowOf(exampleLine1, withField(exampleLine2, 27, "000670 ")));
  // The number ends at the blank: 670 divided by 10^7 is 0.000067. Read as a zero, the blank would
  // have made it 6703's neighbour 6700 and the result ten times larger.
  EXPECT_NEAR(f.eccentricity, 0.000067, 1e-18);
}

TEST(BlockSumTest, EachFieldAddsItsDigitsMinusOneAndPlusTwo) {
  struct Row {
    const char* text;
    int sum;
  };
  // A digit adds its value, "-" adds 1, "+" adds 2 and anything else nothing. So "-1.2339E-005"
  // gives 1+1+2+3+3+9+1+5 = 25, with both minus signs counted.
  for (Row r : {Row{"ISS (ZARYA)", 0}, Row{"25544", 20}, Row{"105123.12345678", 48}, Row{" 999", 27},
                Row{" 51.6416", 23}, Row{"247.4627", 32}, Row{" 6.703000000000001E-004", 22}, Row{"130.5360", 18},
                Row{"325.0288", 28}, Row{"15.72125391", 36}, Row{" 1.2341E-004", 16}, Row{"56353", 22},
                Row{"NOAA 15", 6}, Row{"SAT+1", 3}, Row{"-1.2339E-005", 25}, Row{"", 0}}) {
    BlockSum sum;
    sum.startBlockSum(r.text);
    EXPECT_EQ(sum.blockSum, r.sum) << r.text;
  }
  BlockSum sum;
  sum.startBlockSum("ISS (ZARYA)");
  // The sum of a whole block: the name adds 0, the constant 2 and the eleven texts 292, together
  // 294. Eccentricity and decay go in as printed, not as they stand in the lines.
  sum.addConstant(2);
  for (const char* t : {"25544", "105123.12345678", " 999", " 51.6416", "247.4627", " 6.703000000000001E-004",
                        "130.5360", "325.0288", "15.72125391", " 1.2341E-004", "56353"}) {
    sum.addText(t);
  }
  EXPECT_EQ(sum.blockSum, 294);
}

// The sums sixteen bytes at a time against the byte-by-byte rule, over
// every byte value (high bytes, NUL, the signs beside digits), texts of
// every length around the 16-byte steps, and lines shorter and longer
// than the columns kept.
TEST(BlockSumTest, WideSumsAreTheSumsOfEachByte) {
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  const std::string signsAndDigits = "+-0123456789 .E/:,*";
  // The ranges are picked for the 16-byte steps: a lone first column, a pair across the edge
  // between 16 and 17, one full step from 33 to 48, and a run up to the last column, 80.
  constexpr LineColumns someColumns = columnsOf({{1, 1}, {3, 7}, {16, 17}, {33, 48}, {64, 80}});
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 100, ' ');
    for (char& c : text) {
      const std::uint64_t r = next();
      // Bit 0 decides the kind of byte and the bits above it pick the byte. About half come from
      // the signs and digits, which a purely random text would seldom contain.
      c = (r & 1) ? signsAndDigits[(r >> 1) % signsAndDigits.size()] : static_cast<char>(r >> 8);
    }
    int expected = 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise arrive as a
    // negative number.
    for (char c : text) expected += blockSumValue(static_cast<unsigned char>(c));
    BlockSum sum;
    sum.startBlockSum(text);
    ASSERT_EQ(sum.blockSum, expected) << text;
    BlockSum asLine;
    asLine.startBlockSum(Text(text));
    ASSERT_EQ(asLine.blockSum, expected) << text;
    if (text.size() <= 16) {
      char sixteen[16];
      std::memset(sixteen, '9', sizeof sixteen);  // what follows the text must add nothing
      std::memcpy(sixteen, text.data(), text.size());
      BlockSum inOnePiece;
      inOnePiece.addShortText(sixteen, static_cast<int>(text.size()));
      ASSERT_EQ(inOnePiece.blockSum, expected) << text;
      ASSERT_EQ(shortTextSumOneByOne(sixteen, static_cast<int>(text.size())), expected) << text;
    }
    // The same columns are summed under two rules: "+" is worth 0 in a line's checksum and 2 in a
    // block sum. "-" is worth 1 in both.
    for (int plus : {0, 2}) {
      int kept = 0;
      for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
        if (!someColumns.keep[i]) continue;
        const auto byte = static_cast<unsigned char>(text[i]);
        kept += byte == '+' ? plus : blockSumValue(byte);
      }
      ASSERT_EQ(columnDigitSum(text, someColumns, plus), kept) << text;
    }

    // The whole width, zeros after the text; and the summed columns of an
    // element line with "+" worth nothing. Each wide sum and its one-by-one
    // twin against the reference.
    char width[LineColumns::width] = {};
    std::memcpy(width, text.data(), text.size() < sizeof width ? text.size() : sizeof width);
    ASSERT_EQ(widthDigitSum(width, someColumns), columnDigitSum(text, someColumns, 2)) << text;
    ASSERT_EQ(widthDigitSumOneByOne(width, someColumns), columnDigitSum(text, someColumns, 2)) << text;
    constexpr auto lineLength = static_cast<std::size_t>(element_line::length);
    if (text.size() >= lineLength) {
      constexpr LineColumns checked = columnsOf({{1, element_line::summedColumns}});
      // The line at the very end of an allocation of its own length: under
      // the address sanitizer a read past it fails.
      const auto line = std::make_unique<char[]>(lineLength);
      std::memcpy(line.get(), text.data(), lineLength);
      const std::string_view whole(line.get(), lineLength);
      ASSERT_EQ(checksumDigitSum(whole), columnDigitSum(text, checked, 0)) << text;
      ASSERT_EQ(checksumDigitSumOneByOne(whole), columnDigitSum(text, checked, 0)) << text;
      // Both sums of an element line in one pass.
      char padded[LineColumns::width] = {};
      std::memcpy(padded, text.data(), lineLength);
      for (const LineColumns* fields : {&line1FieldColumns, &line2FieldColumns}) {
        // The 32-byte form is called only where wideLineSums() says it may be. Elsewhere a form
        // that runs everywhere takes its place, so the list keeps its length and the test still
        // passes.
        for (const LineDigitSums sums :
             {lineDigitSums(line.get(), *fields), lineDigitSumsBy16(line.get(), *fields),
              wideLineSums() ? lineDigitSumsBy32(line.get(), *fields) : lineDigitSumsOneByOne(line.get(), *fields),
              lineDigitSumsOneByOne(line.get(), *fields)}) {
          ASSERT_EQ(sums.checksum, columnDigitSum(text, checked, 0)) << text;
          ASSERT_EQ(sums.fields, columnDigitSum(std::string_view(padded, lineLength), *fields, 2)) << text;
        }
      }
      // Both lines of a set at once, each way: the line as line 1, and its
      // bytes the other way round as line 2.
      const auto other = std::make_unique<char[]>(lineLength);
      // The reversed bytes make the second line differ from the first, so a mix-up between the two
      // lines or their field columns shows up. This copy also ends exactly with its allocation.
      std::reverse_copy(line.get(), line.get() + lineLength, other.get());
      for (const SetLineSums both :
           {setLineSums(line.get(), other.get()), setLineSumsBy16(line.get(), other.get()),
            wideLineSums() ? setLineSumsBy32(line.get(), other.get()) : setLineSumsBy16(line.get(), other.get())}) {
        // The one-by-one form can serve as the reference because this same round has already
        // checked it against columnDigitSum for the first line.
        const LineDigitSums one = lineDigitSumsOneByOne(line.get(), line1FieldColumns);
        const LineDigitSums two = lineDigitSumsOneByOne(other.get(), line2FieldColumns);
        ASSERT_EQ(both.line1.checksum, one.checksum) << text;
        ASSERT_EQ(both.line1.fields, one.fields) << text;
        ASSERT_EQ(both.line2.checksum, two.checksum) << text;
        ASSERT_EQ(both.line2.fields, two.fields) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tle
