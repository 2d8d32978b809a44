// The console operations as the program calls them, with a scripted
// keyboard and no display.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_support.h"

namespace tle {
namespace {

using consoletest::banner;
using consoletest::raisedCode;
namespace message = consoletest::message;

// Each test drives a Console through a Session and then reads the screen model or the typed fields
// back; no terminal is involved. The keyboard and the display are declared before the console
// because members are built in declaration order and the console is built from both. Output tests
// check cells and the cursor, prompt tests give the keys up front as bytes, and the last two tests
// cover reading single bytes and joining command arguments. Screen rows and columns count from 1,
// while offsets into a row's text count from 0.
struct Session {
  explicit Session(std::string keys = "") : keyboard(std::move(keys)) {}
  ScriptedKeyboard keyboard;
  NullDisplay display;
  Console console{keyboard, display};
  const Screen& screen() const { return console.screen(); }
};

TEST(ConsoleOutput, BannerStandsLightGreyOnBlueToColumn69) {
  Session s;
  s.console.clearScreen();
  s.console.setBackground(1);
  s.console.printLineEnd();
  s.console.printText(banner);
  s.console.printLineEnd();
  s.console.setBackground(0);
  ASSERT_EQ(banner.size(), 69u);
  EXPECT_EQ(s.screen().rowText(2).substr(0, 69), banner);
  // Cells keep the colours they were written with: the background set back to 0 changes none of
  // the 69 blue cells, and columns 70 to 80 were never written.
  for (int c = 1; c <= 80; ++c) {
    const Cell& cell = s.screen().cell(2, c);
    EXPECT_EQ(cell.foreground, 7) << c;
    EXPECT_EQ(cell.background, c <= 69 ? 1 : 0) << c;
  }
  // A line end writes no cell: row 1 stays black.
  EXPECT_EQ(s.screen().cell(1, 1).background, 0);
  EXPECT_EQ(s.console.cursorRowNow(), 3);
}

TEST(ConsoleOutput, RunningLineLeavesTheCursorAtColumn39) {
  Session s;
  s.console.printText(" Running...");
  s.console.printText("  Number of satellites: ");
  s.console.printNumber(0);
  // The two texts fill 11 + 24 = 35 columns and the number takes three more with its blanks (" 0 "
  // in 36 to 38), so the cursor stands at 39.
  EXPECT_EQ(s.console.cursorColumnNow(), 39);
  EXPECT_EQ(s.console.cursorRowNow(), 1);
  EXPECT_EQ(s.screen().rowText(1).substr(0, 39), message::running + " 0  ");
}

TEST(ConsoleOutput, CountRedrawnInPlace) {
  Session s;
  s.console.printLineEnd();
  s.console.printText(message::running);
  s.console.printNumber(0);
  // The cursor is 3 columns past the start of " 0 ", so the count's place is 39 - 3 = 36.
  int countRow = s.console.cursorRowNow(), countColumn = s.console.cursorColumnNow() - 3;
  for (int n = 1; n <= 100; ++n) consoletest::redrawCount(s.console, countRow, countColumn, n);
  EXPECT_EQ(s.screen().rowText(2).substr(0, 41), message::running + " 100  ");
  // " 100 " fills columns 36 to 40, yet the cursor is at 39 because redrawCount puts it back where
  // it stood before the redraw, not after the last digit.
  EXPECT_EQ(s.console.cursorColumnNow(), 39);
}

TEST(ConsoleOutput, PrintNumberUsesTheFitRule) {
  Session s;
  s.console.placeCursor(3, 78);
  s.console.printNumber(12);  // " 12 " needs columns 78..81
  // A number that would pass column 80 moves to the next row whole; it is not split at the edge.
  EXPECT_EQ(s.console.cursorRowNow(), 4);
  EXPECT_EQ(s.screen().rowText(4).substr(0, 4), " 12 ");
}

TEST(ConsoleOutput, PlaceCursorAndColoursRaiseCode5) {
  Session s;
  // Code 0 means nothing was raised: the last row and column are still a valid place.
  EXPECT_EQ(raisedCode([&] { s.console.placeCursor(25, 80); }), 0);
  EXPECT_EQ(raisedCode([&] { s.console.placeCursor(26, 1); }), 5);
  EXPECT_EQ(raisedCode([&] { s.console.placeCursor(1, 0); }), 5);
  // The two refused placements left the cursor where the accepted one had put it.
  EXPECT_EQ(s.console.cursorRowNow(), 25);
  EXPECT_EQ(s.console.cursorColumnNow(), 80);
  EXPECT_EQ(raisedCode([&] { s.console.setBackground(16); }), 5);
  EXPECT_EQ(raisedCode([&] { s.console.setColours(32, std::nullopt); }), 5);
}

TEST(ConsolePrompt, ShowsThePromptWithQuestionMarkAndTheTypedText) {
  Session s("sat.txt\r");
  s.console.placeCursor(4, 1);
  ASSERT_TRUE(s.console.promptLine(message::namePrompt));
  EXPECT_EQ(s.screen().rowText(4).substr(0, 44), message::namePrompt + "? sat.txt ");
  // Enter itself moves the cursor to the start of the next row, so callers need no line end after
  // a prompt.
  EXPECT_EQ(s.console.cursorRowNow(), 5);
  EXPECT_EQ(s.console.cursorColumnNow(), 1);
  EXPECT_EQ(s.console.nextLineField().str(), "sat.txt");
  EXPECT_FALSE(s.screen().cursorVisible());
}

TEST(ConsolePrompt, PromptHasNoFitRule) {
  Session s("\r");
  s.console.placeCursor(4, 70);
  ASSERT_TRUE(s.console.promptLine(message::otherFile));
  // From column 70 the prompt runs on into row 5 instead of starting there.
  EXPECT_EQ(s.screen().rowText(4).substr(69), " Other file");
  EXPECT_EQ(s.screen().rowText(5).substr(0, 21), " to convert  (y/n) ? ");
}

TEST(ConsolePrompt, TypedLinesAndTheirFields) {
  struct Case {
    std::string keys;
    std::string field;
  };
  const Case cases[] = {
      {"ab\bc\r", "ac"},
      {"\x1b\r", ""},
      {"xyz\x1b\r", ""},
      {"  sat.txt\r", "sat.txt"},
      {"sat.txt  \r", "sat.txt  "},
      {"A,B\r", "A"},
      {"\"A,B\"\r", "A,B"},
      {" y\n", "y"},
      {"y,x\r\n", "y"},
      {"y \r", "y "},
      {"\r", ""},
      {"a\tb\r", "ab"},  // TAB is not a typed key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    Session s(c.keys);
    ASSERT_TRUE(s.console.promptLine(" ? "));
    // Only the first field is taken here: it ends at a comma unless quoted, and loses leading
    // blanks but keeps trailing ones.
    EXPECT_EQ(s.console.nextLineField().str(), c.field);
  }
}

TEST(ConsolePrompt, ThreeHundredCharactersKeepTheFirst255) {
  Session s(std::string(300, 'k') + "\r");
  ASSERT_TRUE(s.console.promptLine(""));
  EXPECT_EQ(s.console.nextLineField().str(), std::string(255, 'k'));
}

TEST(ConsolePrompt, TheNextLineReplacesTheRestOfTheLast) {
  Session s("A,B\rC\r");
  ASSERT_TRUE(s.console.promptLine("1"));
  EXPECT_EQ(s.console.nextLineField().str(), "A");
  ASSERT_TRUE(s.console.promptLine("2"));
  EXPECT_EQ(s.console.nextLineField().str(), "C");
  // Taking a field when none is left gives an empty string, so a caller cannot tell it from an
  // empty field.
  EXPECT_EQ(s.console.nextLineField().str(), "");
}

TEST(ConsolePrompt, EndOfTheKeysBeforeAnyKeyEndsTheDialogue) {
  Session s("abc");  // no Enter: the end of the keys completes the line
  ASSERT_TRUE(s.console.promptLine(" Name "));
  EXPECT_EQ(s.console.nextLineField().str(), "abc");
  // The end of the keys is reported only by a prompt that got no key; the one before still
  // returned its unfinished line as a good one.
  EXPECT_FALSE(s.console.promptLine(" Other "));
  EXPECT_EQ(s.console.nextLineField().str(), "");
}

// Ctrl-D (byte 4) at an empty line is the end of input, as the end of the
// keys is: promptLine says no more; on a line with bytes it is ignored.
TEST(ConsolePrompt, CtrlDAtAnEmptyLineEndsTheInput) {
  struct Case {
    const char* keys;
    bool line;          // promptLine's answer
    const char* field;  // the field then
    bool endsAfter;     // the next promptLine finds the end
  };
  const Case cases[] = {
      {"\x04", false, "", true},
      {"ab\b\b\x04", false, "", true},  // typed and erased: empty again
      {"a\x04"
       "b\r",
       true, "ab", true},                // ignored inside a line
      {"\x04more\r", false, "", false},  // the keys after it wait for the next prompt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s(c.keys);
    EXPECT_EQ(s.console.promptLine(" Name "), c.line);
    EXPECT_EQ(s.console.nextLineField().str(), c.field);
    // A false answer need not be final: in the last case the next prompt reads "more" and
    // succeeds.
    EXPECT_EQ(!s.console.promptLine(" Other "), c.endsAfter);
  }
}

TEST(ConsoleKeyboardDevice, BytesWithoutEcho) {
  Session s("a\r\n\x1b");
  EXPECT_EQ(s.console.readKeyboardByte(), 'a');
  // CR LF arrives as one byte 13; the LF is not seen as a second key.
  EXPECT_EQ(s.console.readKeyboardByte(), 13);
  EXPECT_EQ(s.console.readKeyboardByte(), 27);
  EXPECT_EQ(s.console.readKeyboardByte(), std::nullopt);
  EXPECT_EQ(s.screen().rowText(1), std::string(80, ' '));
}

TEST(CommandTail, ArgumentsJoinedByBlanksWithLeadingBlanksRemoved) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    std::string tail;
  };
  // The cases store only pointers into this string, so it must outlive them.
  const std::string longName(300, 'n');
  const Case cases[] = {
      {{"SAT.TXT"}, "SAT.TXT"},
      {{" SAT.TXT"}, "SAT.TXT"},
      {{}, ""},
      {{""}, ""},
      {{"", "x"}, "x"},
      {{"a", "b"}, "a b"},
      {{"sat.txt "}, "sat.txt "},
      {{"\tx"}, "\tx"},
      {{"Mixed.Case"}, "Mixed.Case"},
      {{longName.c_str()}, longName},  // not cut at 127 bytes
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tle2orbel"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The vector has no null pointer at its end, so the count is the only bound on the arguments.
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()).str(), c.tail);
  }
}

}  // namespace
}  // namespace tle
