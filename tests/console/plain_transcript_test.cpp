// The plain transcript: what a pipe or a file receives.
#include "console/plain_transcript.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_test_support.h"

namespace tle {
namespace {

// Console output goes through a PlainTranscript into a string, which the tests compare with the
// expected text. A row is written when it leaves the screen, and restoreScreen writes what is
// still there, so redrawing a row beforehand leaves no trace. Blanks at the end of a row and empty
// rows after the last text are left out. The members are declared in the order they depend on each
// other.
struct TranscriptRun {
  explicit TranscriptRun(std::string keys = "") : keyboard(std::move(keys)) {}
  ScriptedKeyboard keyboard;
  StringSink sink;
  PlainTranscript transcript{sink};
  Console console{keyboard, transcript};
};

TEST(PlainTranscript, ScriptedSession) {
  TranscriptRun run(
      "nosuch.txt\r"
      "n\r");
  Console& c = run.console;
  consoletest::showBanner(c);
  c.printLineEnd();
  ASSERT_TRUE(c.promptLine(consoletest::message::namePrompt));
  c.setBackground(4);
  c.printText(consoletest::message::notFound);
  c.setBackground(0);
  c.printText(" ");
  c.printLineEnd();
  ASSERT_TRUE(c.promptLine(consoletest::message::otherFile));
  c.printLineEnd();
  EXPECT_EQ(run.sink.text, "");  // nothing has left the screen yet
  c.restoreScreen();
  EXPECT_EQ(run.sink.text, "\n" + consoletest::banner + "\n" + "\n" +
                               consoletest::prompted(consoletest::message::namePrompt, "nosuch.txt") + "\n" +
                               consoletest::shown(consoletest::message::notFound) + "\n" +
                               consoletest::prompted(consoletest::message::otherFile, "n") + "\n");
  c.restoreScreen();  // idempotent
  // Once the screen is restored, later output no longer reaches the sink.
  c.printText("late");
  EXPECT_EQ(run.sink.text.find("late"), std::string::npos);
}

TEST(PlainTranscript, RowsAsTheyScrollOffThenTheFinalScreen) {
  TranscriptRun run;
  Console& c = run.console;
  c.clearScreen();
  for (int i = 1; i <= 30; ++i) {
    c.printText("line " + std::to_string(i) + "   ");
    c.printLineEnd();
  }
  c.placeCursor(25, 1);
  c.printText("bottom");  // row 25 stays where it is
  std::string expected;
  for (int i = 1; i <= 7; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(run.sink.text, expected);
  c.restoreScreen();
  for (int i = 8; i <= 30; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += "\n";        // row 24, empty
  expected += "bottom\n";  // row 25
  EXPECT_EQ(run.sink.text, expected);
}

TEST(PlainTranscript, CountRedrawnInPlaceShowsOnlyItsLastValue) {
  TranscriptRun run;
  Console& c = run.console;
  c.printText(consoletest::message::running);
  c.printNumber(0);
  for (int n = 1; n <= 3; ++n) {
    // Column 36 is where the first number began, and 39 is where the cursor stood after it.
    c.placeCursor(1, 36);
    c.printNumber(n);
    c.placeCursor(1, 39);
  }
  c.printLineEnd();
  c.restoreScreen();
  EXPECT_EQ(run.sink.text, consoletest::message::running + " 3\n");
}

TEST(PlainTranscript, CellBytesOutsidePrintableAsciiAreGlyphs) {
  TranscriptRun run;
  Console& c = run.console;
  // The length must match the bytes of the literal: 14 counts up to and including "!".
  c.printText(std::string("SAT \x1b[2J\x01\x7f\x80\xdb\xff!", 14));
  c.restoreScreen();
  EXPECT_EQ(run.sink.text, "SAT \u2190[2J\u263a\u2302\u00c7\u2588\u00a0!\n");
  for (char shown : run.sink.text) {
    // Without the cast, UTF-8 bytes from 128 up could be negative and fail the check.
    const auto byte = static_cast<unsigned char>(shown);
    EXPECT_TRUE(byte >= 32 || byte == '\n') << int(byte);
  }
}

TEST(PlainTranscript, AClearKeepsWhatItBlanks) {
  TranscriptRun run;
  Console& c = run.console;
  c.printText("before");
  c.printLineEnd();
  // Byte 12 in printed text clears the screen. The empty row the cursor was on adds no line.
  c.printText(std::string(1, '\x0c') + "after");
  c.restoreScreen();
  EXPECT_EQ(run.sink.text, "before\nafter\n");
}

TEST(PlainTranscript, EmptyScreenWritesNothing) {
  TranscriptRun run;
  run.console.clearScreen();
  run.console.restoreScreen();
  EXPECT_EQ(run.sink.text, "");
}

}  // namespace
}  // namespace tle
