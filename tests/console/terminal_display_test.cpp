// The terminal display: what the terminal receives, replayed on a small
// model of a terminal that understands exactly the sequences the display
// says it uses (replay_terminal.h).
#include "console/terminal_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console_test_support.h"
#include "replay_terminal.h"

namespace tle {
namespace {

using consoletest::ReplayTerminal;

struct TerminalRun {
  explicit TerminalRun(std::string keys = "", TerminalOptions options = {})
      : keyboard(std::move(keys)), display(sink, options) {}
  ScriptedKeyboard keyboard;
  StringSink sink;
  TerminalDisplay display;
  Console console{keyboard, display};
  // The bytes written since the last call.
  std::string take() {
    std::string bytes = std::move(sink.text);
    sink.text.clear();
    return bytes;
  }
};

void banner(Console& c) { consoletest::showBanner(c); }

TEST(TerminalDisplay, ReplayedOutputShowsTheModelThroughAWholeSession) {
  TerminalRun run(
      "sat.txt\r"
      "abc\x1b"
      "y\r");
  ReplayTerminal terminal;
  Console& c = run.console;
  banner(c);
  c.printLineEnd();
  ASSERT_TRUE(c.promptLine(consoletest::message::namePrompt));
  terminal.replay(run.take());
  terminal.expectShows(c.screen());
  c.printLineEnd();
  c.printText(consoletest::message::running);
  c.printNumber(0);
  int countRow = c.cursorRowNow(), countColumn = c.cursorColumnNow() - 3;
  for (int n = 1; n <= 40; ++n) {
    consoletest::redrawCount(c, countRow, countColumn, n);
    c.setBackground(n % 3 == 0 ? 4 : 0);
    c.printText(" message " + std::to_string(n) + " ");
    c.setColours(n % 16, std::nullopt);
    c.printLineEnd();  // scrolls from the 20th on
  }
  c.setColours(7, 0);
  c.placeCursor(25, 70);
  c.printText("row 25");
  terminal.replay(run.take());
  terminal.expectShows(c.screen());
  ASSERT_TRUE(c.promptLine(consoletest::message::otherFile));
  c.restoreScreen();
  terminal.replay(run.take());
  terminal.expectShows(c.screen());
  EXPECT_EQ(terminal.erases, 1);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(terminal.row, c.cursorRowNow());
  EXPECT_EQ(terminal.column, c.cursorColumnNow());
  EXPECT_EQ(terminal.foreground, -1);  // attributes given back
}

TEST(TerminalDisplay, BannerIsLightGreyOnBlueThenBlack) {
  TerminalRun run;
  banner(run.console);
  ReplayTerminal terminal;
  terminal.replay(run.take());
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(terminal.at(2, column).foreground, 7) << column;
    EXPECT_EQ(terminal.at(2, column).background, column <= 69 ? 4 : 0) << column;  // ANSI 4 is blue
  }
}

TEST(TerminalDisplay, PaletteNumbersBecomeTheMatchingAnsiColours) {
  // PC foreground 0..15 -> SGR; PC background 0..7 -> SGR.
  const char* foregrounds[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                 "90", "94", "92", "96", "91", "95", "93", "97"};
  const char* backgrounds[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  for (int f = 0; f < 16; ++f)
    for (int b = 0; b < 8; ++b) {
      TerminalRun run;
      run.console.setColours(f, b);
      run.console.printText("x");
      EXPECT_NE(run.take().find(std::string("\x1b[0;") + foregrounds[f] + ";" + backgrounds[b] + "mx"),
                std::string::npos)
          << f << " on " << b;
    }
  TerminalRun run;
  run.console.setColours(20, 1);  // blinking red on blue
  run.console.printText("b");
  EXPECT_NE(run.take().find("\x1b[0;31;44;5mb"), std::string::npos);
}

TEST(TerminalDisplay, ANameHoldingAnEraseSequenceDoesNotReachTheTerminal) {
  TerminalRun run;
  run.console.clearScreen();
  run.take();
  run.console.printText(
      std::string("ISS \x1b[2J\x1b]0;title\x07 \x9b"
                  "2J\x0d\x0a end",
                  27));
  std::string frame = run.take();
  EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b]"), std::string::npos);
  EXPECT_EQ(frame.find('\x9b'), std::string::npos);
  EXPECT_NE(frame.find("ISS \u2190[2J\u2190]0;title"), std::string::npos) << frame;
  ReplayTerminal terminal;  // also fails on any raw control byte
  terminal.replay(frame);
  EXPECT_EQ(terminal.erases, 0);
}

TEST(TerminalDisplay, EveryByteOfACellIsSentAsItsGlyph) {
  // Through printText the control bytes act: put all 256 into cells.
  TerminalRun cells;
  cells.console.clearScreen();
  Screen& screen = const_cast<Screen&>(cells.console.screen());
  for (int b = 0; b < 256; ++b) screen.putCharacter(static_cast<unsigned char>(b));
  cells.console.printText("");
  std::string frame = cells.take();
  ReplayTerminal terminal;
  terminal.replay(frame);
  terminal.expectShows(cells.console.screen());
}

TEST(TerminalDisplay, RedrawingTheCountSendsOnlyTheChangedCells) {
  TerminalRun run;
  banner(run.console);
  run.console.printLineEnd();
  run.console.printText(consoletest::message::running);
  run.console.printNumber(0);
  run.take();
  run.console.placeCursor(4, 36);
  EXPECT_EQ(run.take(), "");  // a hidden cursor moving sends nothing
  run.console.printNumber(1);
  EXPECT_EQ(run.take(), "\x1b[4;37H1");
  run.console.placeCursor(4, 39);
  run.console.placeCursor(4, 36);
  run.console.printNumber(10);  // " 10 ": only the "0" is new, and the terminal's cursor is there
  EXPECT_EQ(run.take(), "0");
}

TEST(TerminalDisplay, ScrollingRedrawsOnlyRowsWhoseCellsChanged) {
  TerminalRun run;
  run.console.clearScreen();
  run.console.placeCursor(24, 1);
  run.console.printText("x");
  run.take();
  run.console.printLineEnd();  // row 23 becomes "x", row 24 blank
  EXPECT_EQ(run.take(), "\x1b[23;1Hx\x1b[24;1H ");
}

TEST(TerminalDisplay, CursorShowsOnlyWhileALineIsTyped) {
  TerminalRun run("ab\r");
  run.console.clearScreen();
  std::string cleared = run.take();
  EXPECT_NE(cleared.find("\x1b[?25l"), std::string::npos);
  ASSERT_TRUE(run.console.promptLine("Q"));
  std::string typed = run.take();
  std::size_t shown = typed.find("\x1b[1;4H\x1b[?25h");  // after "Q? ", before the first key
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(typed.find("\x1b[?25l", shown), std::string::npos);
}

TEST(TerminalDisplay, NoColourMeansNoColourSequences) {
  TerminalRun run("x\r", TerminalOptions{false, 25, 80});
  banner(run.console);
  run.console.setBackground(4);
  run.console.printText(" Error ");
  ASSERT_TRUE(run.console.promptLine(" Name "));
  run.console.restoreScreen();
  std::string bytes = run.take();
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(bytes[end], 'm') << bytes.substr(at, end - at + 1);
  }
  EXPECT_EQ(run.console.screen().cell(2, 1).background, 1);  // the model keeps its colours
  ReplayTerminal terminal;
  terminal.replay(bytes);
  terminal.expectShows(run.console.screen(), false);
}

TEST(TerminalDisplay, ASmallerTerminalShowsAWindowThatHoldsTheCursor) {
  TerminalRun run("", TerminalOptions{true, 24, 60});
  banner(run.console);
  run.console.placeCursor(25, 1);
  run.console.printText("row 25 is shown");
  run.console.restoreScreen();
  ReplayTerminal terminal(24, 60);
  terminal.replay(run.take());
  EXPECT_EQ(terminal.at(1, 1).glyph, "C");   // the banner, model row 2, on the top row
  EXPECT_EQ(terminal.at(1, 60).glyph, "l");  // column 60 of the banner
  EXPECT_EQ(terminal.at(24, 1).glyph, "r");  // model row 25
  EXPECT_EQ(terminal.row, 24);
  EXPECT_EQ(terminal.column, 16);
  terminal.expectShowsWindow(run.console.screen(), 2, 1);
}

TEST(TerminalDisplay, BeepIsSentOncePerFrame) {
  TerminalRun run;
  run.console.printText("\x07\x07");
  EXPECT_EQ(run.take(), "\a\x1b[?25l");
}

TEST(TerminalDisplay, FinishWritesTheExitSequenceOnceAndTheHookFollowsTheCursor) {
  TerminalRun run;
  std::vector<std::string> sequences;
  run.display.setExitSequenceHook([&](std::string_view s) { sequences.emplace_back(s); });
  run.console.clearScreen();
  run.console.placeCursor(7, 12);
  run.console.printText("abc");
  ASSERT_FALSE(sequences.empty());
  EXPECT_EQ(sequences.back(), "\x1b[0m\x1b[?25h\x1b[7;15H");
  run.take();
  run.console.restoreScreen();
  EXPECT_EQ(run.take(), "\x1b[0m\x1b[?25h\x1b[7;15H");
  run.console.restoreScreen();
  run.console.printText("more");
  EXPECT_EQ(run.take(), "");
}

}  // namespace
}  // namespace tle

namespace tle {
namespace {

using consoletest::ReplayTerminal;

// Frames spaced out by an hour: the first goes out at once, the changes
// after it are held back, and the next line asked for, or the end of the
// program, draws every change held back.
TEST(TerminalDisplay, HeldBackFramesAreDrawnAtTheNextPromptOrAtTheEnd) {
  for (bool prompt : {true, false}) {
    SCOPED_TRACE(prompt ? "a prompt" : "the end");
    TerminalOptions spaced;
    spaced.frameInterval = std::chrono::hours(1);
    TerminalRun run(prompt ? "n\r" : "", spaced);
    ReplayTerminal terminal;
    Console& c = run.console;
    banner(c);  // the first frame goes out at once
    std::string first = run.take();
    EXPECT_FALSE(first.empty());
    terminal.replay(first);
    c.printLineEnd();
    c.printText(consoletest::message::running);
    for (int n = 1; n <= 100; ++n) {
      c.placeCursor(4, 36);
      c.printNumber(n);
      c.printLineEnd();  // the rows scroll
    }
    EXPECT_EQ(run.take(), "");  // held back: the model alone has changed
    if (prompt) {
      ASSERT_TRUE(c.promptLine(consoletest::message::otherFile));
      terminal.replay(run.take());  // the frame of the prompt carries every change held back
    }
    c.restoreScreen();
    terminal.replay(run.take());
    terminal.expectShows(c.screen());
  }
}

}  // namespace
}  // namespace tle
