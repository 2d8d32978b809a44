// The terminal display on a terminal smaller than the model: a window over
// the 25 x 80 model that holds the cursor, redrawn whole after a resize.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal_display.h"
#include "console_test_support.h"
#include "platform/console_device.h"
#include "replay_terminal.h"
#include "support/pty.h"

namespace tle {
namespace {

using consoletest::ReplayTerminal;

struct WindowRun {
  WindowRun(int rows, int columns, std::string keys = "")
      : keyboard(std::move(keys)), display(sink, TerminalOptions{true, rows, columns}), terminal(rows, columns) {}
  // Replays what was written since the last call.
  void replay() {
    terminal.replay(sink.text);
    sink.text.clear();
  }
  ScriptedKeyboard keyboard;
  StringSink sink;
  TerminalDisplay display;
  Console console{keyboard, display};
  ReplayTerminal terminal;
};

// The terminal shows the model's window where the display says, and the
// text on a row at or above the cursor's within the window.
void expectShown(WindowRun& run, const std::string& text, int rowsAboveCursor) {
  run.replay();
  const Screen& screen = run.console.screen();
  int top = run.display.windowTop(), left = run.display.windowLeft();
  run.terminal.expectShowsWindow(screen, top, left);
  int cursorRow = screen.state().cursorRow;
  ASSERT_GE(cursorRow, top);
  ASSERT_LE(cursorRow, top + std::min(run.terminal.rows, Screen::rows) - 1);
  if (screen.cursorVisible()) {
    EXPECT_EQ(run.terminal.row, cursorRow - top + 1);
  }
  int row = cursorRow - top + 1 - rowsAboveCursor;
  ASSERT_GE(row, 1) << text;
  std::string shown;
  for (int column = 1; column <= std::min(run.terminal.columns, 80); ++column)
    shown += run.terminal.at(row, column).glyph;
  std::string visiblePart =
      text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(run.terminal.columns)));
  EXPECT_EQ(shown.rfind(visiblePart, 0), 0u) << "[" << shown << "] should start with [" << visiblePart << "]";
}

// The dialogue of six files as the driver holds it: the prompt, the typed
// name, the result and the question stay visible after every step.
TEST(TerminalWindow, TheDialogueStaysVisibleAtEverySize) {
  struct Size {
    int rows, columns;
  };
  for (Size size : {Size{20, 60}, Size{24, 80}, Size{25, 80}, Size{5, 20}, Size{43, 132}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    std::string keys;
    for (int file = 1; file <= 6; ++file) keys += "f" + std::to_string(file) + ".tle\ry\r";
    WindowRun run(size.rows, size.columns, keys);
    Console& c = run.console;
    consoletest::showBanner(c);
    for (int file = 1; file <= 6; ++file) {
      std::string name = "f" + std::to_string(file) + ".tle";
      c.printLineEnd();
      ASSERT_TRUE(c.promptLine(" Name of the 2 line element file  "));
      expectShown(run, " Name of the 2 line element file  ? " + name, 1);
      c.printLineEnd();
      c.printText(" Running...  Number of satellites: ");
      c.printNumber(1);
      c.printLineEnd();
      c.setBackground(1);
      c.printText(" Result in the file ORBEL.KEL ");
      c.setBackground(0);
      c.printText(" ");
      c.printLineEnd();
      expectShown(run, " Result in the file ORBEL.KEL", 1);
      ASSERT_TRUE(c.promptLine(" Other file to convert  (y/n) "));
      expectShown(run, " Other file to convert  (y/n) ? y", 1);
    }
  }
}

TEST(TerminalWindow, TheWindowFollowsDownAndGoesBackUpAtAClear) {
  WindowRun run(10, 80);
  Console& c = run.console;
  consoletest::showBanner(c);
  for (int n = 1; n <= 15; ++n) {
    c.printText("line " + std::to_string(n));
    c.printLineEnd();
  }
  run.replay();
  run.terminal.expectShowsWindow(c.screen(), 9, 1);  // rows 9..18, the cursor on 18
  // The count redrawn on a row above the window does not move it.
  c.placeCursor(3, 1);
  c.printText("count");
  c.placeCursor(18, 1);
  run.replay();
  run.terminal.expectShowsWindow(c.screen(), 9, 1);
  EXPECT_EQ(run.terminal.erases, 1);
  c.clearScreen();
  c.printText("after the clear");
  run.replay();
  run.terminal.expectShowsWindow(c.screen(), 1, 1);
  EXPECT_EQ(run.terminal.row, 1);
}

TEST(TerminalWindow, ATypedLineComesBackIntoTheWindowWhenTheCursorIsAboveIt) {
  WindowRun run(6, 80, "abc\r");
  Console& c = run.console;
  for (int n = 1; n <= 20; ++n) c.printLineEnd();
  c.placeCursor(2, 1);
  ASSERT_TRUE(c.promptLine(" Name "));
  run.replay();
  // The window came up to the prompt's row and stays there after Enter.
  EXPECT_EQ(run.display.windowTop(), 2);
  run.terminal.expectShowsWindow(c.screen(), 2, 1);
  EXPECT_EQ(run.terminal.at(1, 2).glyph, "N");
}

TEST(TerminalWindow, TheColumnsPanToKeepTheCursorVisible) {
  WindowRun run(25, 30);
  Console& c = run.console;
  consoletest::showBanner(c);
  c.printText(std::string(57, 'x'));  // the cursor at column 58 of 30: columns 29..58
  run.replay();
  EXPECT_EQ(run.display.windowLeft(), 29);
  run.terminal.expectShowsWindow(c.screen(), 1, 29);
  c.printLineEnd();  // column 1 again: columns 1 on
  run.replay();
  EXPECT_EQ(run.display.windowLeft(), 1);
  run.terminal.expectShowsWindow(c.screen(), 1, 1);
  EXPECT_EQ(run.terminal.at(2, 30).glyph, "E");  // "Conversion 2 line NASA => ORBEL", column 30
}

TEST(TerminalWindow, ANewSizeRedrawsTheWholeWindowAndLeavesTheModel) {
  WindowRun run(25, 80);
  Console& c = run.console;
  consoletest::showBanner(c);
  for (int n = 1; n <= 30; ++n) c.printText("line " + std::to_string(n) + "\r");
  run.replay();
  run.terminal.expectShows(c.screen());
  std::vector<Cell> before;
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) before.push_back(c.screen().cell(r, col));

  run.display.setSize(15, 50);
  c.redraw();
  ReplayTerminal small(15, 50);
  small.replay(run.sink.text);
  run.sink.text.clear();
  small.expectShowsWindow(c.screen(), 10, 1);  // rows 10..24 hold the cursor on 24
  run.display.setSize(25, 80);
  c.redraw();
  run.replay();
  run.terminal.expectShows(c.screen());
  std::vector<Cell> after;
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) after.push_back(c.screen().cell(r, col));
  EXPECT_TRUE(before == after);
}

// A resize reported by the terminal (SIGWINCH) is taken at the next frame,
// with the size read from the terminal.
TEST(TerminalWindow, AResizeSignalTakesTheTerminalsNewSize) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  const int slave = pty.slave;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
  platform::installResizeWatch();

  ScriptedKeyboard keyboard("");
  StringSink sink;
  TerminalOptions options{true, 25, 80};
  options.sizeHandle = slave;
  TerminalDisplay display(sink, options);
  Console c(keyboard, display);
  consoletest::showBanner(c);
  for (int n = 1; n <= 30; ++n) c.printText("line " + std::to_string(n) + "\r");
  sink.text.clear();

  size.ws_row = 12;
  size.ws_col = 40;
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
  std::uint32_t resizes = platform::resizeCount();
  raise(SIGWINCH);
  EXPECT_EQ(platform::resizeCount(), resizes + 1);
  c.printText("x");
  ReplayTerminal small(12, 40);
  small.replay(sink.text);
  EXPECT_EQ(small.erases, 1);
  small.expectShowsWindow(c.screen(), 13, 1);
}

}  // namespace
}  // namespace tle
