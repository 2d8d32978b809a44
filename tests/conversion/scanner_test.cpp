#include "conversion/scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "conversion/messages.h"
#include "files/file_table.h"
#include "support/element_sets.h"
#include "support/temp_dir.h"
#include "support/transcript.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using namespace tle::testing;

TEST(LineChecksumTest, DigitsCountTheirValueAndMinusCountsOne) {
  EXPECT_TRUE(lineChecksumOk(exampleLine1));
  EXPECT_TRUE(lineChecksumOk(exampleLine2));
  std::string line = exampleLine1;
  line[68] = '7';
  EXPECT_FALSE(lineChecksumOk(line));
  line[68] = 'X';  // a character 69 that is no digit never passes
  EXPECT_FALSE(lineChecksumOk(line));
  std::string minus = withChecksum(std::string(68, ' ').replace(0, 3, "---"));
  EXPECT_EQ(minus.back(), '3');
  std::string plus = withChecksum(std::string(68, ' ').replace(0, 3, "+++"));
  EXPECT_EQ(plus.back(), '0');
  EXPECT_TRUE(lineChecksumOk(minus));
  EXPECT_TRUE(lineChecksumOk(plus));
}

TEST(CatalogueFieldTest, NumbersOtherThanZeroAndAlpha5Qualify) {
  struct Row {
    const char* field;
    bool ok;
  };
  for (Row r : {Row{"25544", true}, Row{"00001", true}, Row{"00000", false}, Row{"A0001", true}, Row{"A0000", true},
                Row{"Z9999", true}, Row{"I0001", false}, Row{"O0001", false}, Row{"a0001", false}, Row{"AB001", false},
                Row{"     ", false}, Row{" 1234", true}}) {
    EXPECT_EQ(catalogueFieldOk(Text(std::string("1 ") + r.field + "U")), r.ok) << r.field;
  }
}

// The five bytes checked as one word against the rule byte by byte: read
// as a number other than zero, or Alpha-5. Bytes beside the digits ("/"
// and ":"), high bytes whose low half is a digit's, and lines that end
// within the field or just after it.
TEST(CatalogueFieldTest, TheWordCheckIsTheRuleOfEachByte) {
  const std::string bytes = std::string("0123456789/:?@AZIO +-.") + "\xB5\xF9\x39\x3F" + std::string(1, '\0');
  std::uint64_t seed = 0x853C49E6748FEA9Bu;
  auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  auto alpha5 = [](std::string_view f) {
    if (f.size() != 5 || f[0] < 'A' || f[0] > 'Z' || f[0] == 'I' || f[0] == 'O') return false;
    for (std::size_t i = 1; i < 5; ++i)
      if (f[i] < '0' || f[i] > '9') return false;
    return true;
  };
  for (int round = 0; round < 100000; ++round) {
    std::string line = "1 ";
    const std::size_t length = 2 + next() % 8;  // the field whole or cut short, bytes after it or none
    while (line.size() < length) {
      const std::uint64_t r = next();
      line += (r & 3) ? static_cast<char>('0' + r % 10) : bytes[(r >> 2) % bytes.size()];
    }
    const std::string_view field = std::string_view(line).substr(2, 5);
    const bool rule = readNumber(field) != 0 || alpha5(field);
    ASSERT_EQ(catalogueFieldOk(Text(line)), rule) << '"' << line << '"';
  }
}

// What the scanner makes of a source text: the delivered sets' names and
// line 1s, the count, and the screen's messages.
struct ScanOutcome {
  std::vector<std::string> names;
  std::vector<std::string> nameLines;
  std::vector<std::string> line1s;
  std::vector<int> blockSums;
  float count = 0;
  std::string screen;
  int errorCode = 0;
  SetTally tally;
};

// Shows each problem as the driver does, without a count: the message on
// the screen.
class ShownProblems : public SetProblems {
 public:
  explicit ShownProblems(Console& console) : console_(console) {}
  void setProblem(std::string_view before, const Text& nameLine, std::string_view after, std::string_view) override {
    showSetProblem(console_, before, nameLine, after);
  }

 private:
  Console& console_;
};

// asSource: opened as the driver opens a source (a last line without its
// line end reads as a whole one), else as a plain input file.
ScanOutcome scanText(const std::string& bytes, bool asSource = false) {
  TempDir dir;
  ScriptedKeyboard keys("");
  TranscriptDisplay display;
  Console console(keys, display);
  FileTable files(&console);
  if (asSource) {
    files.openSource(1, dir.write("src.tle", bytes));
  } else {
    files.openFile(1, dir.write("src.tle", bytes), "I");
  }
  ScanOutcome out;
  ShownProblems problems(console);
  Scanner scanner(files, problems);
  AcceptedSet set;
  FieldSums sums;
  try {
    while (scanner.nextSet(set, sums)) {
      out.names.push_back(set.satelliteName.str());
      out.nameLines.push_back(set.window.nameLine.str());
      out.line1s.push_back(set.window.line1.str());
      out.blockSums.push_back(set.blockSum.blockSum);
    }
  } catch (const RaisedError& e) {
    out.errorCode = e.code;
  }
  out.count = scanner.satelliteCount();
  out.tally = scanner.tally();
  console.restoreScreen();
  out.screen = display.all();
  return out;
}

const std::string l1 = exampleLine1;
const std::string l2 = exampleLine2;

TEST(ScannerTest, NamesAreCutTo14AndStartTheBlockSumWithTheWholeLine) {
  ScanOutcome out = scanText(threeLines("COSMOS 2251 DEB (LONG NAME)", l1, l2) + threeLines("  NOAA 15", l1, l2));
  EXPECT_EQ(out.names, (std::vector<std::string>{"COSMOS 2251 DE", "NOAA 15"}));
  EXPECT_EQ(out.blockSums, (std::vector<int>{2 + 2 + 5 + 1, 6}));
  EXPECT_EQ(out.count, 2);
  EXPECT_EQ(out.screen.find("Checksum"), std::string::npos);
}

TEST(ScannerTest, ACommaSplitsTheNameAndOneSlideNamesTheSet) {
  ScanOutcome out = scanText(threeLines("SL-16 R/B, DEB", l1, l2));
  EXPECT_EQ(out.names, std::vector<std::string>{"DEB"});
}

TEST(ScannerTest, AWrongLengthSkipsTheSetWithoutCountingIt) {
  ScanOutcome out = scanText(threeLines("LONG LINE", l1 + " ", l2) + threeLines("GOOD", l1, l2));
  EXPECT_EQ(out.names, std::vector<std::string>{"GOOD"});
  EXPECT_EQ(out.count, 1);
  EXPECT_NE(out.screen.find("Checksum error LONG LINE - next"), std::string::npos);
}

TEST(ScannerTest, BadChecksumsAreFlaggedCountedAndDelivered) {
  std::string bad1 = l1;
  bad1[68] = '7';
  std::string bad2 = l2;
  bad2[68] = '0';
  ScanOutcome out = scanText(threeLines("BAD ONE", bad1, l2) + threeLines("BAD TWO", l1, bad2));
  EXPECT_EQ(out.names,
            (std::vector<std::string>{"BAD ONE         (checksum error 2-L)", "BAD TWO         (checksum error 2-L)"}));
  EXPECT_EQ(out.count, 2);
  EXPECT_NE(out.screen.find("Checksum error in BAD ONE - flagged"), std::string::npos);
  EXPECT_NE(out.screen.find("Checksum error in BAD TWO - flagged"), std::string::npos);
}

TEST(ScannerTest, StrayLinesAndEmptyLinesAreSlidOver) {
  std::string text = "stray text\r\n" + threeLines("A", l1, l2) + "\r\n" + threeLines("B", l1, l2);
  EXPECT_EQ(scanText(text).names, (std::vector<std::string>{"A", "B"}));
  std::string lf = "stray text\n" + threeLines("A", l1, l2, "\n") + "\n\n" + threeLines("B", l1, l2, "\n");
  EXPECT_EQ(scanText(lf).names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(scanText(threeLines("A", l1, l2) + "\r\n").names, std::vector<std::string>{"A"});
}

TEST(ScannerTest, ACatalogueFieldOfZerosDoesNotQualify) {
  ScanOutcome out =
      scanText(threeLines("ZERO", withField(l1, 3, "00000"), withField(l2, 3, "00000")) + threeLines("AFTER", l1, l2));
  EXPECT_EQ(out.names, std::vector<std::string>{"AFTER"});
  EXPECT_EQ(out.count, 1);
}

TEST(ScannerTest, SetsWithoutNameLinesAreNamedByTheirCatalogueNumber) {
  std::string a1 = withField(l1, 3, "00005"), a2 = withField(l2, 3, "00005");
  std::string b1 = withField(l1, 3, "11111"), b2 = withField(l2, 3, "11111");
  std::string c1 = withField(l1, 3, "22222"), c2 = withField(l2, 3, "22222");
  std::string bare = a1 + "\r\n" + a2 + "\r\n" + b1 + "\r\n" + b2 + "\r\n" + c1 + "\r\n" + c2 + "\r\n";
  ScanOutcome out = scanText(bare);
  EXPECT_EQ(out.names, (std::vector<std::string>{"00005", "11111", "22222"}));
  EXPECT_EQ(out.line1s, (std::vector<std::string>{a1, b1, c1}));
  EXPECT_EQ(out.blockSums, (std::vector<int>{5, 5, 10}));
  EXPECT_EQ(out.count, 3);
  // A name line missing in the middle of a named file loses nothing.
  ScanOutcome mixed = scanText(threeLines("FIRST", a1, a2) + b1 + "\r\n" + b2 + "\r\n" + threeLines("THIRD", c1, c2));
  EXPECT_EQ(mixed.names, (std::vector<std::string>{"FIRST", "11111", "THIRD"}));
  // A bare pair of the wrong length drops only the pair.
  ScanOutcome shortPair = scanText(a1 + "\r\n" + a2.substr(0, 60) + "\r\n" + threeLines("NEXT", b1, b2));
  EXPECT_EQ(shortPair.names, std::vector<std::string>{"NEXT"});
  EXPECT_NE(shortPair.screen.find("Checksum error 00005 - next"), std::string::npos);
}

// What a scan passes over is counted by kind, and a set that the end of
// the file cuts off gets its row: wherever the cut falls in the last set,
// it is counted once, as cut off, never as a set of the wrong length.
TEST(ScannerTest, SkippedFlaggedAndCutOffSetsAreCountedEachOnce) {
  std::string flagged1 = l1;
  flagged1[68] = '7';
  const std::string good = threeLines("GOOD", l1, l2);
  const std::string bare1 = withField(l1, 3, "00005"), bare2 = withField(l2, 3, "00005");
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::uint64_t skipped, flagged, cutOff;
    const char* row;  // the row of the last problem
  };
  const Case cases[] = {
      {"clean", good + good, {"GOOD", "GOOD"}, 0, 0, 0, nullptr},
      {"clean, no last line end", good + "LAST\r\n" + l1 + "\r\n" + l2, {"GOOD", "LAST"}, 0, 0, 0, nullptr},
      {"wrong length", threeLines("LONG", l1 + " ", l2) + good, {"GOOD"}, 1, 0, 0, "Checksum error LONG - next"},
      {"wrong length last, line 1",
       good + threeLines("SHORT1", l1.substr(0, 60), l2),
       {"GOOD"},
       1,
       0,
       0,
       "Checksum error SHORT1 - next"},
      {"too long last", good + threeLines("LONG2", l1, l2 + "9"), {"GOOD"}, 1, 0, 0, "Checksum error LONG2 - next"},
      {"short line 2, a line after it",
       threeLines("SHORT", l1, l2.substr(0, 50)) + good,
       {"GOOD"},
       1,
       0,
       0,
       "Checksum error SHORT - next"},
      {"flagged",
       threeLines("BAD", flagged1, l2) + good,
       {"BAD         (checksum error 2-L)", "GOOD"},
       0,
       1,
       0,
       "Checksum error in BAD - flagged"},
      {"cut in the name line", good + "NEXT SA", {"GOOD"}, 0, 0, 0, nullptr},
      {"cut after the name line", good + "NEXT\r\n", {"GOOD"}, 0, 0, 0, nullptr},
      {"cut in line 1",
       good + "NEXT\r\n" + l1.substr(0, 30),
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"cut in line 1's first columns",
       good + "NEXT\r\n1 2",
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"cut after line 1",
       good + "NEXT\r\n" + l1 + "\r\n",
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"cut in line 2",
       good + "NEXT\r\n" + l1 + "\r\n" + l2.substr(0, 40),
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"cut in line 2's first columns",
       good + "NEXT\r\n" + l1 + "\r\n2 ",
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"cut before the checksum digit",
       good + "NEXT\r\n" + l1 + "\r\n" + l2.substr(0, 68),
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      // A line end after the short line: the line was written so, not cut.
      {"short last line 2 with its line end",
       good + "NEXT\r\n" + l1 + "\r\n" + l2.substr(0, 68) + "\r\n",
       {"GOOD"},
       1,
       0,
       0,
       "Checksum error NEXT - next"},
      {"three-line form, cut in line 2",
       good + "0 NEXT\r\n" + l1 + "\r\n" + l2.substr(0, 40),
       {"GOOD"},
       0,
       0,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
      {"no name lines, cut in line 2",
       bare1 + "\r\n" + bare2 + "\r\n" + bare1 + "\r\n" + bare2.substr(0, 30),
       {"00005"},
       0,
       0,
       1,
       "Incomplete elements 00005 - cut off by the end of the file"},
      {"no name lines, cut in line 1",
       bare1 + "\r\n" + bare2 + "\r\n" + bare1.substr(0, 30),
       {"00005"},
       0,
       0,
       1,
       "Incomplete elements 00005 - cut off by the end of the file"},
      {"all at once",
       threeLines("LONG", l1 + " ", l2) + threeLines("BAD", flagged1, l2) + threeLines("BAD", flagged1, l2) + good +
           "NEXT\r\n" + l1.substr(0, 30),
       {"BAD         (checksum error 2-L)", "BAD         (checksum error 2-L)", "GOOD"},
       1,
       2,
       1,
       "Incomplete elements NEXT - cut off by the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanOutcome out = scanText(c.text, true);
    EXPECT_EQ(out.errorCode, 0);
    EXPECT_EQ(out.names, c.names);
    EXPECT_EQ(out.tally.skipped, c.skipped);
    EXPECT_EQ(out.tally.flagged, c.flagged);
    EXPECT_EQ(out.tally.cutOff, c.cutOff);
    EXPECT_EQ(out.tally.objectsSkipped, 0u);
    EXPECT_EQ(out.tally.any(), c.skipped + c.flagged + c.cutOff != 0);
    if (c.row == nullptr) {
      EXPECT_EQ(out.screen.find("Checksum"), std::string::npos) << out.screen;
      EXPECT_EQ(out.screen.find("Incomplete"), std::string::npos) << out.screen;
    } else {
      EXPECT_NE(out.screen.find(c.row), std::string::npos) << out.screen;
    }
  }
}

TEST(ScannerTest, Alpha5CatalogueNumbersQualify) {
  ScanOutcome out = scanText(threeLines("NEW OBJECT", withField(l1, 3, "A0001"), withField(l2, 3, "A0001")));
  EXPECT_EQ(out.names, std::vector<std::string>{"NEW OBJECT"});
  EXPECT_EQ(out.count, 1);
}

TEST(ScannerTest, AnEndMarkInsideTheLastLineRaises62) {
  std::string text = threeLines("A", l1, l2) + "B\r\n" + l1 + "\r\n" + l2 + "\x1A";
  ScanOutcome out = scanText(text);
  EXPECT_EQ(out.names, std::vector<std::string>{"A"});
  EXPECT_EQ(out.errorCode, 62);
  ScanOutcome clean = scanText(threeLines("A", l1, l2) + "\x1A" + "\r\n");
  EXPECT_EQ(clean.names, std::vector<std::string>{"A"});
  EXPECT_EQ(clean.errorCode, 0);
}

// A code raised inside a window leaves the lines read before it in the
// window: a scan that goes on after it starts from them, whether the window
// began afresh or held a line already.
TEST(ScannerTest, TheLinesBeforeARaisedCodeStayInTheWindow) {
  const std::string b1 = withField(l1, 3, "11111"), b2 = withField(l2, 3, "11111");
  // Nothing before; a named set; a set without a name line, whose window
  // carries the next line over.
  for (const std::string& before : {std::string(), threeLines("FIRST", l1, l2), b1 + "\r\n" + b2 + "\r\n"}) {
    TempDir dir;
    ScriptedKeyboard keys("");
    TranscriptDisplay display;
    Console console(keys, display);
    FileTable files(&console);
    const std::string a1 = withField(l1, 3, "00005"), a2 = withField(l2, 3, "00005");
    files.openFile(1, dir.write("src.tle", before + a1 + "\r\n" + a2 + "\r\nCUT\x1A"), "I");
    ShownProblems problems(console);
    Scanner scanner(files, problems);
    AcceptedSet set;
    FieldSums sums;
    std::vector<std::string> names;
    int raised = 0;
    for (int call = 0; call < 8; ++call) {
      try {
        if (!scanner.nextSet(set, sums)) break;
        names.push_back(set.satelliteName.str());
      } catch (const RaisedError& e) {
        EXPECT_EQ(e.code, 62);
        ++raised;
      }
    }
    console.restoreScreen();
    EXPECT_EQ(raised, 1) << before;
    ASSERT_FALSE(names.empty()) << before;
    EXPECT_EQ(names.back(), "00005") << before;  // the pair read before the cut line
  }
}

}  // namespace
}  // namespace tle
