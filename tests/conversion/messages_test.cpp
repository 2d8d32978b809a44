// The words of a failure's reason, the reason's row, the stopped and
// result rows, a file's summary and the quoting of names for standard
// error.
#include "conversion/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "conversion/scanner.h"
#include "platform/failure_reason.h"
#include "support/system_errors.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

TEST(ReasonWords, TheRaisersTextThenItsSystemErrorThenItsCode) {
  struct Case {
    int code;
    Reason reason;
    std::string words;
  };
  const Case cases[] = {
      {53, {.systemError = testing::systemError::noSuchFile}, "no such file"},
      {75, {.systemError = testing::systemError::isAFolder}, "is a folder"},
      {75, {.systemError = testing::systemError::permissionDenied}, "permission denied"},
      {75, {.systemError = testing::systemError::lockHeld}, "in use by another tle2orbel run"},
      {61, {.systemError = testing::systemError::noSpace}, "no space left on the device"},
      {61, {}, "no space left on the device"},  // a short write: no system error
      {62, {}, "cut short"},
      {5, {}, "not well-formed"},
      {6, {}, "a number too large for its field"},
      {62, {.text = "cut short by ^Z", .line = 3}, "line 3: cut short by ^Z"},
      {5,
       {.systemError = testing::systemError::deviceFailure, .text = "not well-formed XML", .line = 18},
       "line 18: not well-formed XML"},
      {27, {}, "error 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(reasonWords(c.code, c.reason), c.words);
  }
  // A failure of no row of the program's own: the system's own words
  // ("Protocol error"), in lower case.
  std::string system = platform::systemWords(testing::systemError::unlisted);
  ASSERT_FALSE(system.empty());
  system[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(system[0])));
  EXPECT_EQ(reasonWords(51, {.systemError = testing::systemError::unlisted}), system);
#ifndef _WIN32
  EXPECT_EQ(system, "protocol error");
#endif
}

TEST(ReasonRow, NamesTheFileWhenItIsKnown) {
  EXPECT_EQ(reasonRow("missing.tle", 53, {.systemError = testing::systemError::noSuchFile}),
            "  missing.tle: no such file");
  EXPECT_EQ(reasonRow("", 7, {}), "  not enough memory");
}

TEST(StoppedRow, TheBlocksGroupedByThousands) {
  // 999 and 1000 stand on either side of the first comma, 1234567 needs a second, and zero must
  // still give a digit.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {17540, "17,540"}, {1234567, "1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(groupedDigits(value), text);
  EXPECT_EQ(stoppedRow(17540), " Stopped: 17,540 blocks in ORBEL.KEL ");
}

TEST(ResultRow, NamesTheOutputAndKeepsTheTextOfOrbelKel) {
  EXPECT_EQ(resultRow("ORBEL.KEL", false), " Result in the file ORBEL.KEL ");
  EXPECT_EQ(resultRow("my.kel", false), " Result in the file my.kel ");
  EXPECT_EQ(resultRow("standard output", true), " Result on standard output ");
  EXPECT_EQ(sourceIsOutputRow("ORBEL.KEL", false), " Source file is the output file ORBEL.KEL ");
  EXPECT_EQ(sourceIsOutputRow("out/my.kel", false), " Source file is the output file out/my.kel ");
  EXPECT_EQ(sourceIsOutputRow("standard output", true), " Source file is standard output ");
}

TEST(SummaryWords, TheBlocksThenEachKindThatOccurred) {
  struct Case {
    std::uint64_t blocks;
    SetTally tally;
    std::string words;
  };
  const Case cases[] = {
      {488,
       {.skipped = 2, .flagged = 1, .cutOff = 1},
       "488 blocks; 2 sets skipped (checksum), 1 flagged, 1 incomplete at the end"},
      {1, {.flagged = 1}, "1 block; 1 flagged"},
      {0, {.cutOff = 1}, "0 blocks; 1 incomplete at the end"},
      {17540, {.skipped = 1}, "17,540 blocks; 1 set skipped (checksum)"},
      {3, {.objectsSkipped = 1}, "3 blocks; 1 object skipped (incomplete)"},
      {3,
       {.skipped = 1, .flagged = 1200, .objectsSkipped = 2},
       "3 blocks; 1 set skipped (checksum), 2 objects skipped (incomplete), 1,200 flagged"},
  };
  for (const Case& c : cases) EXPECT_EQ(summaryWords(c.blocks, c.tally), c.words);
}

// A shell reads the quoted form back as the name: a control byte, DEL, a
// byte of no UTF-8 character and a C1 control each go into $'...' escapes;
// a name without them stays byte for byte.
TEST(QuotedName, AsAShellQuotesAName) {
  const std::pair<std::string, std::string> cases[] = {
      {"sats.tle", "sats.tle"},
      {"a b 'c' \\ $x.tle", "a b 'c' \\ $x.tle"},
      {"\xc3\xa9t\xc3\xa9 \xf0\x9f\x9b\xb0.tle", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x9b\xb0.tle"},
      {"x\x1b]2;PWNED", "'x'$'\\033'']2;PWNED'"},
      {"x\x1b]2;PWNED\x07\x1b[2J", "'x'$'\\033'']2;PWNED'$'\\a\\033''[2J'"},
      {"\x07\x08\x09\x0a\x0b\x0c\x0d", "''$'\\a\\b\\t\\n\\v\\f\\r'"},
      {std::string("a\0b", 3), "'a'$'\\000''b'"},
      {"\x7f", "''$'\\177'"},
      {"it's\x1f", "'it'\\''s'$'\\037'"},
      {"\xff", "''$'\\377'"},
      {"\xc0\xaf", "''$'\\300\\257'"},                    // an overlong "/"
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},           // a surrogate
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},  // beyond U+10FFFF
      {"\xc2\x85", "''$'\\302\\205'"},                    // NEL, a C1 control
      {"\xc2\xa0", "\xc2\xa0"},                           // no-break space
      {"end\xe2\x82", "'end'$'\\342\\202'"},              // a character cut short
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(quotedName(name), quoted) << name;
}

TEST(EscapedWords, ControlBytesAsOctal) {
  EXPECT_EQ(escapedWords("line 4: cut short"), "line 4: cut short");
  EXPECT_EQ(escapedWords("a\x1b[2Jb\x7f"), "a\\033[2Jb\\177");
}

}  // namespace
}  // namespace tle
