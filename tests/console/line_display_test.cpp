// The line display: each finished row once, the prompt and the typed bytes
// as they come, no escape sequence.
#include "console/line_display.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/plain_transcript.h"
#include "console_test_support.h"
#include "support/messages.h"

namespace tle {
namespace {

struct LineRun {
  explicit LineRun(std::string keys = "") : keyboard(std::move(keys)) {}
  std::string take() {
    std::string bytes = std::move(sink.text);
    sink.text.clear();
    return bytes;
  }
  ScriptedKeyboard keyboard;
  StringSink sink;
  LineDisplay display{sink};
  Console console{keyboard, display};
};

// The bytes the line display has written after each step of a dialogue.
TEST(LineDisplay, ThePromptShowsBeforeAKeyAndTheKeysAsTheyAreTyped) {
  struct Case {
    const char* name;
    std::string keys;
    std::string shown;  // after the banner and the prompt
  };
  const Case cases[] = {
      {"typed and entered", "sat.tle\r", "sat.tle\n"},
      {"Backspace",
       "ab\x7f"
       "c\r",
       "ab\b \bc\n"},
      {"Backspace on an empty line", "\x7fq\r", "q\n"},
      {"Esc: a fresh prompt",
       "xyz\x1b"
       "k\r",
       "xyz\n Name of the 2 line element file  ? k\n"},
      {"Esc on one byte", "x\x1bk\r", "x\b \bk\n"},
      {"an empty line", "\r", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRun run(c.keys);
    consoletest::showBanner(run.console);
    EXPECT_EQ(run.take(), "\n" + testing::banner + "\n");
    run.console.printLineEnd();
    ASSERT_TRUE(run.console.promptLine(" Name of the 2 line element file  "));
    EXPECT_EQ(run.take(), "\n Name of the 2 line element file  ? " + c.shown);
  }
}

// With nothing erased, the line display writes what the transcript writes:
// every row once, in order, also as the window scrolls (twelve files fill
// more than a screen); the running count shows with its last value when
// its row is finished.
TEST(LineDisplay, WithoutErasingItWritesTheTranscript) {
  std::string keys;
  for (int n = 1; n <= 12; ++n) keys += "file" + std::to_string(n) + (n < 12 ? ".tle\ry\r" : ".tle\rn\r");
  ScriptedKeyboard keyboard(keys);
  StringSink lines, transcript;
  LineDisplay lineDisplay(lines);
  PlainTranscript plain(transcript);
  DisplayPair both(plain, lineDisplay);
  Console c(keyboard, both);
  consoletest::showBanner(c);
  for (;;) {
    c.printLineEnd();
    ASSERT_TRUE(c.promptLine(" Name of the 2 line element file  "));
    c.printLineEnd();
    c.printText(" Running...  Number of satellites: ");
    c.printNumber(0);
    int countRow = c.cursorRowNow(), countColumn = c.cursorColumnNow() - 3;
    for (int n = 1; n <= 3; ++n) consoletest::redrawCount(c, countRow, countColumn, n);
    c.printLineEnd();
    c.printText(" Result in the file ORBEL.KEL \x1b[2J ");  // a control byte shown as its glyph
    c.printLineEnd();
    ASSERT_TRUE(c.promptLine(" Other file to convert  (y/n) "));
    if (c.nextLineField().str() == "n") break;
  }
  c.printLineEnd();
  c.restoreScreen();
  // The transcript leaves out the empty row of the last line end; the line
  // display had written it when it was finished.
  EXPECT_EQ(lines.text, transcript.text + "\n");
  EXPECT_NE(lines.text.find(" Running...  Number of satellites:  3\n"), std::string::npos);
  EXPECT_EQ(lines.text.find('\x1b'), std::string::npos);
}

TEST(LineDisplay, AClearWritesTheRowsOnScreenAndStartsAgain) {
  LineRun run;
  run.console.printText("first");
  run.console.printLineEnd();
  run.console.printText("half");
  run.console.clearScreen();
  run.console.printText("after");
  run.console.restoreScreen();
  EXPECT_EQ(run.take(), "first\nhalf\nafter\n");
}

TEST(LineDisplay, ALongTypedLineGoesOnOnTheNextRow) {
  LineRun run(std::string(90, 'x') + "\r");
  ASSERT_TRUE(run.console.promptLine(" Name "));
  std::string shown = run.take();
  EXPECT_EQ(shown, " Name ? " + std::string(72, 'x') + "\n" + std::string(18, 'x') + "\n");
}

}  // namespace
}  // namespace tle
