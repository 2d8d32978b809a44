// The conversion's short ways give what the rules as stated give
// (support/fast_paths.h): readNumber, the digit generator, the pictures
// and whole blocks, over tables of edges, random fields of every kind, and
// every set of the fixture files. The long runs (ten million fields of each
// kind) are bench/compare_paths, run by CI.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/line_classes.h"
#include "conversion/standard_set.h"
#include "elements/line_layout.h"
#include "support/fast_path_fields.h"
#include "textnum/field_form.h"

namespace tle {
namespace {

using namespace tle::fastpaths;

TEST(FastPathTest, ReadingEdgesTakeTheSameValueBothWays) {
  const char* texts[] = {"",
                         " ",
                         "0",
                         "-0",
                         "+0",
                         "-.00000000",
                         "5",
                         "05",
                         " 5",
                         "5 ",
                         "\t5",
                         "\n5",
                         "\r5",
                         "-",
                         "+",
                         ".",
                         "-.",
                         "+.",
                         "5.",
                         ".5",
                         "-.5",
                         "5.5.5",
                         "1 234",
                         "- 5",
                         "--5",
                         "+-5",
                         "1E5",
                         "1e5",
                         "1D5",
                         "1.5E+3",
                         "5.E3",
                         "1.2E3.4",
                         "1E",
                         "1E+",
                         "1E 5",
                         "1Ex",
                         "2E-1",
                         "1E307",
                         "1E-307",
                         "100E-308",
                         "1E325",
                         ".1E307",
                         "&H1F",
                         "&HFFFF",
                         "&17",
                         "&B101",
                         "&",
                         "&HG",
                         "105123.12345678",
                         " .00012341",
                         "-.00001234",
                         " 999",
                         ".564637",
                         "123456789012345678",
                         "1234567890123456789",
                         ".000000000000000001",
                         "0.000000000000000001",
                         "99999999999999999.9",
                         "999999999999999999.",
                         "000000000000000000000",
                         "12345678901234567.8",
                         "0006703",
                         "  56353",
                         "9999999999999999",
                         "999999999999999.",
                         ".999999999999999",
                         "1234567.89012345",
                         "               5",
                         "              .5",
                         " 0.0",
                         "5",
                         ".",
                         " . ",
                         "1 2",
                         "12.3 ",
                         "1.2.3",
                         "-1.5",
                         " 1.5e3",
                         "                ",
                         "\t1.5",
                         "00000000000000.1"};
  for (const char* text : texts) EXPECT_EQ(compareReading(text), "") << inQuotes(text);
}

TEST(FastPathTest, RandomFieldsOfEveryKindReadAndShowTheSameBothWays) {
  Random r{0x243F6A8885A308D3u};
  for (FieldKind kind : allFieldKinds) {
    for (int i = 0; i < 20000; ++i) {
      const std::string field = randomField(kind, r);
      const std::string found = compareField(kind, field);
      ASSERT_EQ(found, "") << nameOf(kind);
    }
  }
}

// Texts at the edges of what a picture takes straight from the text: the
// picture is the one of the value read from it whether the text is taken
// or not, and the table says which way each goes.
TEST(FastPathTest, PicturesFromTheFieldTextAreThePicturesOfTheirValues) {
  struct Row {
    const char* picture;
    const char* text;
    bool fromText;
  };
  const Row rows[] = {
      {"#####.####", " 51.6416", true},
      {"#####.####", "359.9999", true},
      {"#####.####", "  0.0100", true},
      {"#####.####", "  0.0099", false},
      {"#####.####", "  0.0000", false},
      {"#####.####", "       0", false},
      {"#####.####", "00051.60", true},
      {"#####.####", "51.", true},
      {"#####.####", ".5", true},
      {"#####.####", "  .05", true},
      {"#####.####", "99999.9999", true},
      {"#####.####", "51.64165", false},
      {"#####.####", "-51.6416", false},
      {"#####.####", "+51.6416", false},
      {"#####.####", " 51.6416 ", false},
      {"#####.####", "1E2", false},
      {"#####.####", "\t51.6416", false},
      {"#####.####", "123456.0", false},
      {"#####.####", "", false},
      {"#####.####", ".", false},
      {"######.########", "105123.12345678", true},
      {"######.########", "99365.99999999", true},
      {"######.########", "0123.00000001", true},
      {"######.########", "999999.99999999", true},
      {"#####.########", "15.72125391", true},
      {"#####.########", "99999.99999999", true},
      {"#####.########", "9999.99999999", true},
      {"#####", "56353", true},
      {"#####", "00001", true},
      {"#####", "00000", false},
      {"#####", "5635.", false},
      {"#####", "563530", false},
      {"########.########", "12345678.1234567", false},
      {"########.########", "1234567.12345678", true},
  };
  for (const Row& r : rows) {
    char buffer[textRoom] = {};
    const std::string_view text(r.text);
    ASSERT_LE(text.size(), sizeof buffer) << inQuotes(text);
    std::memcpy(buffer, text.data(), text.size());
    char out[512];
    EXPECT_EQ(formatTextInField(buffer, static_cast<int>(text.size()), numericField(r.picture), out) >= 0, r.fromText)
        << r.picture << " " << inQuotes(text);
    EXPECT_EQ(compareTextPicture(r.picture, text), "");
  }
}

// Every checksum a block can hold, and whole numbers past the field.
// The eccentricity's picture from its text: every text of seven digits
// one in seven (a million and a half of them, all of the first and last
// thousand), and the texts it leaves to the value.
TEST(FastPathTest, EccentricityTextsGiveThePicturesOfTheirTenths) {
  char text[16];
  for (int n = 0; n < 10'000'000; n += n < 1000 || n >= 9'999'000 ? 1 : 7) {
    std::snprintf(text, sizeof text, "%07d", n);
    ASSERT_EQ(compareFractionPicture("####.#######", text), "") << text;
  }
  for (const char* t : {"1", "5", "000001", "12345678", "999999999999"}) {
    EXPECT_EQ(compareFractionPicture("####.#######", t), "") << t;
    EXPECT_EQ(compareFractionPicture("#.############", t), "") << t;
  }
  const NumericField field = numericField("####.#######");
  char out[128];
  for (const char* t : {"0000000", " 006703", "000670 ", "-006703", "0.06703", "00067E3", "00000001", ""}) {
    char buffer[textRoom] = {};
    std::memcpy(buffer, t, std::strlen(t));
    EXPECT_EQ(formatFractionTextInField(buffer, static_cast<int>(std::strlen(t)), field, out), -1) << t;
  }
  char buffer[textRoom] = {'0', '0', '0', '6', '7', '0', '3'};
  ASSERT_EQ(formatFractionTextInField(buffer, 7, field, out), 12);
  EXPECT_EQ(std::string(out, 12), "   0.0006703");
}

TEST(FastPathTest, WholeNumbersInAWholeFieldAreTheirPictures) {
  for (int v = -32768; v <= 32767; ++v) ASSERT_EQ(compareWholePicture("#####", v), "");
  struct Row {
    const char* picture;
    int value;
    bool fromDigits;
  };
  for (Row r : {Row{"#####", 294, true}, Row{"#####", 99999, true}, Row{"#####", 100000, false}, Row{"#####", 0, false},
                Row{"#####", -1, false}, Row{"###.#", 5, false}, Row{"##########", 2147483647, true}}) {
    char out[512];
    EXPECT_EQ(formatWholeInField(r.value, numericField(r.picture), out) >= 0, r.fromDigits) << r.value;
    EXPECT_EQ(compareWholePicture(r.picture, r.value), "");
  }
}

TEST(FastPathTest, ElementSetTextsGiveThePrintedFormsOfTheirNumbers) {
  struct Row {
    const char* text;
    const char* printed;  // "" where the text is not taken
  };
  for (Row r : {Row{" 999", " 999 "}, Row{"0042", " 42 "}, Row{"   1", " 1 "}, Row{"9999", " 9999 "}, Row{"   0", ""},
                Row{"0000", ""}, Row{"1.5", ""}, Row{"-3", ""}, Row{" 12 ", ""}, Row{"", ""},
                Row{"999999999999999", " 999999999999999 "}, Row{"1000000000000000", ""}, Row{"+7", ""}}) {
    char buffer[fieldFormRoom] = {};
    const std::string_view text(r.text);
    ASSERT_LE(text.size(), sizeof buffer) << inQuotes(text);
    std::memcpy(buffer, text.data(), text.size());
    char out[64];
    const int length = printedFormOfWholeText(buffer, static_cast<int>(text.size()), out);
    EXPECT_EQ(length < 0 ? std::string() : std::string(out, static_cast<std::size_t>(length)), r.printed)
        << inQuotes(text);
    EXPECT_EQ(comparePrintedWhole(text), "");
  }
}

TEST(FastPathTest, DigitsOfAnyValueAreTheDigitsOfTheRulesSteps) {
  Random r{0x13198A2E03707344u};
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t bits = r.next();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    ASSERT_EQ(compareDigits(d), "");
    float f;
    const auto fbits = static_cast<std::uint32_t>(bits >> 32);
    std::memcpy(&f, &fbits, sizeof f);
    ASSERT_EQ(compareDigits(f), "");
    ASSERT_EQ(compareDigits(static_cast<std::int16_t>(bits & 0xFFFF)), "");
  }
  for (double v : {0.0, -0.0, 1.0, 0.1, 1e15, 1e16, 4503599627370495.5, 9007199254740992.0, 5e-324, 1e-300, 1e300,
                   1.7976931348623157e308, 0.000488, 0.00048828125})
    EXPECT_EQ(compareDigits(v), "") << v;
}

TEST(FastPathTest, PicturesOfTheBlockFromDigitsAreThePicturesOfTheFreeText) {
  const std::string_view pictures[] = {"######.########", "#####.####", "####.#######", "#####.########", "#####"};
  Random r{0xA4093822299F31D0u};
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = r.next();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    // Values near the fields' scales, where rounding, carries and
    // overflow forms happen.
    const double near = static_cast<double>(static_cast<std::int64_t>(bits % 2000000000000LL) - 1000000000000LL) /
                        static_cast<double>(std::uint64_t{1} << (bits >> 58));
    for (std::string_view picture : pictures) {
      if (std::isfinite(any)) {
        ASSERT_EQ(comparePicture(picture, any), "");
      }
      ASSERT_EQ(comparePicture(picture, near), "");
    }
  }
  for (double v : {0.0, -0.0, 0.5, -0.5, 99999.5, 9999.99996, 359.99996, 99999.99996, 1e-37, -1e-37, -0.00004, 1e16,
                   123456.5, 1999999.5, -12345.5, 0.99999996, 0.00000005})
    for (std::string_view picture : pictures) EXPECT_EQ(comparePicture(picture, v), "") << picture << " " << v;
}

TEST(FastPathTest, BlocksOverRandomFieldsOfEveryKindAreTheBlocksOfTheRules) {
  Random r{0x082EFA98EC4E6C89u};
  for (FieldKind kind : allFieldKinds) {
    for (int i = 0; i < 2000; ++i) {
      const LineWindow w = windowWith(kind, randomField(kind, r));
      ASSERT_EQ(hasStandardForms(w.line1.data(), w.line2.data()),
                hasStandardFormsByClasses(w.line1.data(), w.line2.data()))
          << w.line1.view() << " / " << w.line2.view();
      ASSERT_EQ(compareSetLines(w), "");
      BlockSum sum;
      sum.startBlockSum(w.nameLine);
      ASSERT_EQ(compareBlock(w, Text("NAME"), sum), "") << nameOf(kind);
    }
  }
}

TEST(FastPathTest, WholeLinesReadInPlaceGiveTheFieldsOfPaddedCopies) {
  Random r{0x5851F42D4C957F2Du};
  for (FieldKind kind : allFieldKinds) {
    for (int i = 0; i < 2000; ++i) {
      const LineWindow w = windowWith(kind, randomField(kind, r));
      ASSERT_EQ(w.line1.length(), element_line::length);
      ASSERT_EQ(w.line2.length(), element_line::length);
      ASSERT_EQ(compareExtraction(w), "") << nameOf(kind) << ": " << w.line1.view() << " / " << w.line2.view();
    }
  }
  // Every byte value in every column of line 2, and of line 1's fields.
  const LineWindow base = windowWith(allFieldKinds[0], randomField(allFieldKinds[0], r));
  for (int line = 1; line <= 2; ++line) {
    for (int column = 1; column <= element_line::length; ++column) {
      for (int byte : {0, int{' '}, int{'.'}, int{'0'}, int{'5'}, int{'-'}, int{'+'}, int{'E'}, 0xFF}) {
        std::string text(line == 1 ? base.line1.view() : base.line2.view());
        text[static_cast<std::size_t>(column - 1)] = static_cast<char>(byte);
        const LineWindow w{base.nameLine, line == 1 ? Text(text) : base.line1, line == 2 ? Text(text) : base.line2};
        ASSERT_EQ(compareExtraction(w), "") << "line " << line << ", column " << column << ", byte " << byte;
      }
    }
  }
}

// Which sets the block composes straight from their lines: each field in
// the form the catalogues publish, the values that would not show their
// text (below 0.01, all zeros) and every other form left to extraction.
// Each window, found standard or not, gives the block of the rules.
TEST(FastPathTest, StandardSetsAreThoseOfTheCataloguesForms) {
  struct Case {
    FieldKind kind;
    const char* field;
    bool standard;
  };
  const Case cases[] = {
      {FieldKind::epoch, "05123.12345678", true},  {FieldKind::epoch, "57001.00000000", true},
      {FieldKind::epoch, "58001.00000000", true},  {FieldKind::epoch, "00000.00000000", true},
      {FieldKind::epoch, "99 12.50000000", false}, {FieldKind::epoch, "5123.123456789", false},
      {FieldKind::epoch, " 5123.12345678", false}, {FieldKind::decay, " .00012341", true},
      {FieldKind::decay, "-.00012341", true},      {FieldKind::decay, " .00000000", true},
      {FieldKind::decay, "+.00012341", false},     {FieldKind::decay, " 0.0001234", false},
      {FieldKind::decay, "-.0001234 ", false},     {FieldKind::elementSet, " 999", true},
      {FieldKind::elementSet, "   1", true},       {FieldKind::elementSet, "0999", true},
      {FieldKind::elementSet, "   0", false},      {FieldKind::elementSet, "    ", false},
      {FieldKind::elementSet, " 9 9", false},      {FieldKind::angle, " 51.6416", true},
      {FieldKind::angle, "  5.6416", true},        {FieldKind::angle, "005.6416", true},
      {FieldKind::angle, "  0.0100", true},        {FieldKind::angle, "000.1000", true},
      {FieldKind::angle, "  0.0099", false},       {FieldKind::angle, "  0.0000", false},
      {FieldKind::angle, "0 5.6416", false},       {FieldKind::angle, " 51.641 ", false},
      {FieldKind::angle, "-51.6416", false},       {FieldKind::angle, "51.64160", false},
      {FieldKind::eccentricity, "0006703", true},  {FieldKind::eccentricity, "0000001", true},
      {FieldKind::eccentricity, "9999999", true},  {FieldKind::eccentricity, "0000000", false},
      {FieldKind::eccentricity, " 006703", false}, {FieldKind::motion, "15.72125391", true},
      {FieldKind::motion, " 1.00270000", true},    {FieldKind::motion, "01.00270000", true},
      {FieldKind::motion, " 0.01000000", true},    {FieldKind::motion, " 0.00999999", false},
      {FieldKind::motion, "15.7212539 ", false},   {FieldKind::motion, "157.2125391", false},
      {FieldKind::revolution, "56353", true},      {FieldKind::revolution, "    1", true},
      {FieldKind::revolution, "00010", true},      {FieldKind::revolution, "00000", false},
      {FieldKind::revolution, "     ", false},     {FieldKind::revolution, " 5 53", false},
      {FieldKind::catalogue, "A0001", true},       {FieldKind::catalogue, " 1234", true},
  };
  for (const Case& c : cases) {
    const LineWindow w = windowWith(c.kind, c.field);
    StandardSet standard;
    EXPECT_EQ(findStandardSet(w, standard), c.standard) << nameOf(c.kind) << " \"" << c.field << "\"";
    EXPECT_EQ(compareSetLines(w), "");
    BlockSum sum;
    sum.startBlockSum(w.nameLine);
    EXPECT_EQ(compareBlock(w, Text("NAME"), sum), "") << nameOf(c.kind) << " \"" << c.field << "\"";
  }
  // Lines of another length are never standard.
  const LineWindow worked = windowWith(FieldKind::catalogue, "25544");
  StandardSet standard;
  EXPECT_TRUE(findStandardSet(worked, standard));
  EXPECT_FALSE(findStandardSet({worked.nameLine, worked.line1, concat(worked.line2, Text(" "))}, standard));
  EXPECT_FALSE(findStandardSet({worked.nameLine, leftChars(worked.line1, 68), worked.line2}, standard));
}

// Every byte value in every column of both lines of a standard set: the
// block, composed straight from the lines or from the fields, is the block
// of the rules.
TEST(FastPathTest, EveryByteInEveryColumnOfAStandardSetGivesTheBlockOfTheRules) {
  const LineWindow base = windowWith(FieldKind::catalogue, "25544");
  int standard = 0;
  for (int line = 1; line <= 2; ++line) {
    for (int column = 1; column <= element_line::length; ++column) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(line == 1 ? base.line1.view() : base.line2.view());
        text[static_cast<std::size_t>(column - 1)] = static_cast<char>(byte);
        const LineWindow w{base.nameLine, line == 1 ? Text(text) : base.line1, line == 2 ? Text(text) : base.line2};
        StandardSet found;
        standard += findStandardSet(w, found) ? 1 : 0;
        ASSERT_EQ(hasStandardForms(w.line1.data(), w.line2.data()),
                  hasStandardFormsByClasses(w.line1.data(), w.line2.data()))
            << "line " << line << ", column " << column << ", byte " << byte;
        ASSERT_EQ(compareSetLines(w), "") << "line " << line << ", column " << column << ", byte " << byte;
        const LineClasses wide = classifyLine(text.data()), oneByOne = classifyLineOneByOne(text.data());
        for (int k = 0; k < 4; ++k) {
          ASSERT_EQ(wide.low[k], oneByOne.low[k]) << "line " << line << ", column " << column << ", byte " << byte;
          ASSERT_EQ(wide.high[k], oneByOne.high[k]) << "line " << line << ", column " << column << ", byte " << byte;
        }
        BlockSum sum;
        sum.startBlockSum(w.nameLine);
        ASSERT_EQ(compareBlock(w, Text("NAME"), sum, FieldNumbers::asNeeded), "")
            << "line " << line << ", column " << column << ", byte " << byte;
      }
    }
  }
  // Outside the fields any byte leaves the set standard; inside, digits do.
  EXPECT_GT(standard, 2 * element_line::length * 10);
}

// Every set of every fixture file, found as the scanner finds them: a line
// of 69 characters starting "1 " followed by one starting "2 ", named by
// the line before (or by a flagged name, which only changes line 1).
TEST(FastPathTest, EverySetOfTheFixturesGivesTheBlockOfTheRules) {
  int sets = 0, standardSets = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TLE_FIXTURES)) {
    if (entry.path().extension() != ".tle") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    for (char c : content.str()) {
      if (c == '\r' || c == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("1 ", 0) != 0 || lines[i + 1].rfind("2 ", 0) != 0) continue;
      const LineWindow w{Text(lines[i - 1].substr(0, 255)), Text(lines[i].substr(0, 255)),
                         Text(lines[i + 1].substr(0, 255))};
      BlockSum sum;
      sum.startBlockSum(w.nameLine);
      EXPECT_EQ(compareBlock(w, leftChars(w.nameLine, 14), sum), "") << entry.path();
      EXPECT_EQ(compareSetLines(w), "") << entry.path();
      EXPECT_EQ(compareBlock(w, concat(w.nameLine, Text("         (checksum error 2-L)")), sum), "") << entry.path();
      if (w.line1.length() == element_line::length && w.line2.length() == element_line::length) {
        EXPECT_EQ(compareExtraction(w), "") << entry.path();
      }
      StandardSet standard;
      standardSets += findStandardSet(w, standard) ? 1 : 0;
      ++sets;
    }
  }
  EXPECT_GT(sets, 100);               // the catalogue sample alone holds several hundred
  EXPECT_GT(standardSets, sets / 2);  // real catalogues write nearly every set so
}

// The decay rate's text placed from its digits against the cut of its
// whole layout: every finite single of random bits, the decay fields' own
// values (a point and eight digits, either sign), and the edges.
// A standard block's decay rate (placeStandardDecay) is the cut of the
// layout of the columns' single, right-aligned in its places, and adds
// what that text adds byte by byte: every eight digits from edges where
// the digits end in zeros or nines, each of the smallest and largest, and
// random ones (bench/compare_paths --decay runs all 2 x 10^8).
TEST(FastPathTest, StandardDecayPlacesTheCutOfTheLayout) {
  auto place = [](const std::string& columns) {
    char placed[standardDecayPlaces + 1];
    const int sum = placeStandardDecay(columns.c_str(), placed);
    return std::string(placed, sizeof placed) + std::to_string(sum);
  };
  auto byTheRules = [](std::string columns) {
    if (columns.back() == '0') columns.back() = '1';
    const FieldText text = decayRateTextOfLayout(storeSingle(readNumberExact(columns)));
    int sum = 0;
    for (char c : text.view()) sum += blockSumValue(static_cast<unsigned char>(c));
    return std::string(static_cast<std::size_t>(standardDecayPlaces - text.length), ' ') + std::string(text.view()) +
           " " + std::to_string(sum);
  };
  std::vector<unsigned> eights;
  for (unsigned n = 0; n < 20000; ++n) eights.push_back(n);
  for (unsigned n = 100000000 - 20000; n < 100000000; ++n) eights.push_back(n);
  for (unsigned power = 10; power <= 100000000; power *= 10)
    for (unsigned k = 1; k < 100; ++k)
      for (int d = -3; d <= 3; ++d)
        eights.push_back(static_cast<unsigned>((static_cast<long long>(k) * power + d) % 100000000));
  Random r{0x3C6EF372FE94F82Bu};
  for (int i = 0; i < 200000; ++i) eights.push_back(static_cast<unsigned>(r.next() % 100000000));
  for (unsigned n : eights) {
    for (char sign : {' ', '-'}) {
      char columns[11];
      std::snprintf(columns, sizeof columns, "%c.%08u", sign, n);
      ASSERT_EQ(place(columns), byTheRules(columns)) << columns;
    }
  }
}

// What a standard block's eccentricity adds to the checksum
// (standardEccentricitySum) is what its string form, written out, adds byte
// by byte: the first and last hundred thousand, every power of ten and its
// neighbours, random ones (bench/compare_paths --eccentricity runs all 10^7).
TEST(FastPathTest, StandardEccentricityAddsWhatItsStringFormAdds) {
  std::vector<std::uint32_t> sevens;
  for (std::uint32_t n = 1; n <= 100000; ++n) sevens.push_back(n);
  for (std::uint32_t n = 9999999 - 100000; n <= 9999999; ++n) sevens.push_back(n);
  for (std::uint32_t power = 10; power <= 1000000; power *= 10)
    for (std::uint32_t k = 1; k < 10; ++k)
      for (int d = -20; d <= 20; ++d) sevens.push_back(static_cast<std::uint32_t>(static_cast<int>(k * power) + d));
  Random r{0xA4093822299F31D0u};
  for (int i = 0; i < 200000; ++i) sevens.push_back(static_cast<std::uint32_t>(1 + r.next() % 9999999));
  for (std::uint32_t n : sevens) {
    double value = n;
    for (int i = 0; i < 7; ++i) value = tenthOfStored(value);
    DecimalDigits digits;
    ASSERT_TRUE(generateDigits(value, digits));
    BlockSum byText;
    byText.addStringFormByText(digits);
    ASSERT_EQ(standardEccentricitySum(sevenDigitValues(n), value), byText.blockSum) << n;
  }
}

TEST(FastPathTest, DecayTextsFromTheDigitsAreTheCutsOfTheLayout) {
  Random r{0x9FB21C651E98DF25u};
  auto same = [](float decay) {
    const FieldText fast = decayRateText(decay);
    const FieldText layout = decayRateTextOfLayout(decay);
    return fast.view() == layout.view() ? std::string()
                                        : std::string(fast.view()) + " against " + std::string(layout.view());
  };
  for (int i = 0; i < 300000; ++i) {
    const auto bits = static_cast<std::uint32_t>(r.next());
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(same(value), "") << bits;
  }
  for (int i = 0; i < 300000; ++i) {
    const auto eight = static_cast<double>(r.next() % 100000000);
    const float value = static_cast<float>((i % 2 ? -eight : eight) / 1e8);
    ASSERT_EQ(same(value), "") << value;
  }
  // Short binary fractions (1/32 is 3.125E-002) are where the digits end in
  // zeros that the layout trims; short decimals beside them.
  for (int k = 1; k < 4096; k += 2)
    for (int n = 1; n < 60; ++n) ASSERT_EQ(same(std::ldexp(static_cast<float>(k), -n)), "") << k << " / 2^" << n;
  for (int k = 1; k < 100000; k += 7)
    for (double scale = 1e-4; scale > 1e-30; scale /= 10)
      ASSERT_EQ(same(static_cast<float>(k * scale)), "") << k * scale;
  for (float value : {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1e-8f, 1e-10f, 1.5e-45f, 3.4e38f, 1e16f, 1e17f, 123456789.0f,
                      0.5f, 1e-16f, 1e-17f, 100.0f})
    ASSERT_EQ(same(value), "") << value;
}

// A field's form sixteen bytes at a time against the one-by-one twin: the
// same verdict on every text, and on a plain text the same digits, zeros,
// blanks and point. The sixteen bytes lie at the end of an allocation of
// their own size, the bytes after the text random.
TEST(FastPathTest, FieldFormsAgreeWithTheOneByOneTwin) {
  std::uint64_t seed = 0x2545F4914F6CDD1Du;
  auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  const std::string alphabet = "   0123456789..-+E";
  const auto room = std::make_unique<char[]>(fieldFormRoom);
  int plainSeen = 0;
  for (int round = 0; round < 200000; ++round) {
    const int length = static_cast<int>(next() % (fieldFormRoom + 2)) - 1;  // -1 to 16
    for (int i = 0; i < fieldFormRoom; ++i) {
      const std::uint64_t r = next();
      room[static_cast<std::size_t>(i)] = (r & 7) ? alphabet[(r >> 3) % alphabet.size()] : static_cast<char>(r >> 16);
    }
    const FieldForm wide = fieldFormOf(room.get(), length);
    const FieldForm plain = fieldFormOneByOne(room.get(), length);
    const std::string text(room.get(), static_cast<std::size_t>(length < 0 ? 0 : length));
    ASSERT_EQ(wide.plain, plain.plain) << '"' << text << '"';
    ASSERT_EQ(wide.length, plain.length) << '"' << text << '"';
    if (!plain.plain) continue;
    ++plainSeen;
    EXPECT_EQ(wide.digits, plain.digits) << '"' << text << '"';
    EXPECT_EQ(wide.zeros, plain.zeros) << '"' << text << '"';
    EXPECT_EQ(wide.blanks, plain.blanks) << '"' << text << '"';
    EXPECT_EQ(wide.points, plain.points) << '"' << text << '"';
    EXPECT_EQ(wide.point, plain.point) << '"' << text << '"';
  }
  EXPECT_GT(plainSeen, 1000);  // the table reached plain texts of many shapes
}

}  // namespace
}  // namespace tle
