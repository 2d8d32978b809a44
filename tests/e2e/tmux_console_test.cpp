// The console on a real terminal: a detached 80 x 25 tmux window
// (tmux_terminal.h) runs a program, keys are typed with send-keys, and the
// screen is read back with capture-pane, colours included.
//
// Two programs are run:
//   - this test binary itself, started with TLE_CONSOLE_DEMO=1, which then
//     holds a short dialogue through ProcessConsole (the console's own
//     behaviour: colours, the line editor's keys, a name holding an erase
//     sequence, the way out by the normal end and by Ctrl-C);
//   - the program (TLE_PROGRAM): its banner, its name prompt and the
//     message for a missing file.
// After each program the shell must read and echo a typed line, which it
// can only do when the terminal's modes were given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>

#include "console/process_console.h"
#include "support/catalogue.h"
#include "support/endless_source.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/tmux_pane.h"
#include "support/tmux_terminal.h"

namespace tle {
namespace {

using testing::AroundCommand;
using testing::banner;
using testing::Pane;
using testing::PaneCell;
using testing::rowText;
using testing::shellQuoted;
using testing::Terminal;
namespace message = testing::message;

// -- The demo dialogue, run when this binary is started by a test below ----

int runConsoleDemo() {
  ProcessConsole process;
  Console& c = process.console();
  c.clearScreen();
  c.setBackground(1);
  c.printLineEnd();
  c.printText(banner);
  c.printLineEnd();
  c.setBackground(0);
  c.printText(std::string("SAT \x1b[2J\x1b[H name"));  // a name line with an erase sequence
  c.printLineEnd();
  while (c.promptLine(message::namePrompt)) {
    Text name = c.nextLineField();
    if (name.str() == "quit") break;
    c.setBackground(4);
    c.printText(" [" + name.str() + "] ");
    c.setBackground(0);
    c.printText(" ");
    c.printLineEnd();
  }
  c.printLineEnd();
  c.restoreScreen();
  return 0;
}

// Runs before the tests when the environment asks for the demo.
[[maybe_unused]] const bool demoRan = [] {
  if (std::getenv("TLE_CONSOLE_DEMO") != nullptr) std::exit(runConsoleDemo());
  return false;
}();

std::string selfPath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void expectBannerColours(const Pane& pane) {
  EXPECT_EQ(rowText(pane, 2).substr(0, banner.size()), banner);
  for (int column = 0; column < 80; ++column) {
    const PaneCell& cell = pane[1][static_cast<std::size_t>(column)];
    if (column < 69) {
      EXPECT_EQ(cell.foreground, 7) << "column " << column + 1;
      EXPECT_EQ(cell.background, 4) << "column " << column + 1;  // ANSI blue
    } else {
      EXPECT_TRUE(cell.background == 0 || cell.background == -1) << "column " << column + 1;
    }
  }
}

TEST(TmuxConsole, ColoursKeysAndTheNormalEnd) {
  SKIP_WITHOUT_TMUX();
  Terminal session(80, 25, "TLE_CONSOLE_DEMO=1 " + shellQuoted(selfPath()), {}, AroundCommand::checkGiveBack);
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.screen();
  Pane pane = session.pane();
  expectBannerColours(pane);
  // The erase sequence in the name reached the screen as glyphs only.
  EXPECT_EQ(rowText(pane, 3).find("SAT \u2190[2J\u2190[H name"), 0u) << rowText(pane, 3);
  EXPECT_EQ(session.cursor(), (std::pair<int, int>{4, 37}));

  session.type("abc");
  session.keys("BSpace");
  session.type("d");
  session.keys("Left");
  session.type("e");
  ASSERT_TRUE(session.waitFor("? abe"));
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(" [abe] ")) << session.screen();
  pane = session.pane();
  EXPECT_EQ(pane[4][1].background, 1);  // red
  EXPECT_EQ(pane[4][7].background, 0);

  session.type("xyz");
  ASSERT_TRUE(session.waitFor("? xyz"));
  session.keys("Escape");
  ASSERT_TRUE(session.waitForCursorRowWithout("xyz")) << session.screen();  // a lone Esc erases at once
  session.type("k");
  session.keys("Enter");
  ASSERT_TRUE(session.waitFor(" [k] ")) << session.screen();

  session.type("quit");
  session.keys("Enter");
  std::optional<std::string> status = session.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  session.expectTerminalGivenBack();
  // The banner is still there: the end leaves the screen as it was.
  EXPECT_EQ(rowText(session.pane(), 2).substr(0, banner.size()), banner);
}

TEST(TmuxConsole, CtrlCGivesTheTerminalBackAndEndsWithTheSignal) {
  SKIP_WITHOUT_TMUX();
  Terminal session(80, 25, "TLE_CONSOLE_DEMO=1 " + shellQuoted(selfPath()), {}, AroundCommand::checkGiveBack);
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? "));
  session.type("half");
  ASSERT_TRUE(session.waitFor("? half"));
  session.keys("C-c");
  std::optional<std::string> status = session.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "130");
  session.expectTerminalGivenBack();
}

TEST(TmuxConsole, NoColorSendsNoColours) {
  SKIP_WITHOUT_TMUX();
  Terminal session(80, 25, "NO_COLOR=1 TLE_CONSOLE_DEMO=1 " + shellQuoted(selfPath()), {},
                   AroundCommand::checkGiveBack);
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? "));
  Pane pane = session.pane();
  EXPECT_EQ(rowText(pane, 2).substr(0, banner.size()), banner);
  for (const auto& row : pane)
    for (const PaneCell& cell : row) ASSERT_TRUE(cell.foreground == -1 && cell.background == -1);
  session.type("quit");
  session.keys("Enter");
  ASSERT_TRUE(session.status());
}

// -- The program itself ------------------------------------------------------

TEST(TmuxProgram, BannerPromptAndMissingFileMessage) {
  SKIP_WITHOUT_TMUX();
  Terminal session(80, 25, shellQuoted(testing::programPath()), {}, AroundCommand::checkGiveBack);
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.screen();
  expectBannerColours(session.pane());

  session.type("nosuch.txt");
  session.keys("Enter");
  const std::string& notFound = message::notFound;
  ASSERT_TRUE(session.waitFor(notFound)) << session.screen();
  Pane pane = session.pane();
  for (int row = 1; row <= 25; ++row) {
    std::size_t at = rowText(pane, row).find(notFound);
    if (at == std::string::npos) continue;
    for (std::size_t column = at; column < at + notFound.size(); ++column)
      EXPECT_EQ(pane[static_cast<std::size_t>(row - 1)][column].background, 1) << column + 1;  // ANSI red
  }
  ASSERT_TRUE(session.waitFor(message::otherFile + "? ")) << session.screen();
  session.type("n");
  session.keys("Enter");
  ASSERT_TRUE(session.status());
  session.expectTerminalGivenBack();
}

TEST(TmuxProgram, CtrlCInTheMiddleOfALongConversion) {
  SKIP_WITHOUT_TMUX();
  Terminal session(80, 25, shellQuoted(testing::programPath()), {}, AroundCommand::checkGiveBack);
  testing::EndlessSource source(session.dir().file("big.tle"));  // Ctrl-C always comes in the middle
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.screen();
  session.type("big.tle");
  session.keys("Enter");
  const std::string output = session.dir().file("ORBEL.KEL");
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    std::error_code ignored;
    started = std::filesystem::file_size(output, ignored) > 100000;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started) << session.screen();
  session.keys("C-c");
  std::optional<std::string> status = session.status();
  source.finish();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "130");
  session.expectTerminalGivenBack();
  testing::BlockCount blocks = testing::countBlocksInFile(output);
  EXPECT_GT(blocks.blocks, 0);
  EXPECT_EQ(blocks.problem, "");
  EXPECT_LT(blocks.bytesAfter, 400);  // at most the start of one more block
  // The final screen says the run was stopped, with the blocks ORBEL.KEL holds.
  std::smatch stopped;
  const std::string screen = session.screen();
  ASSERT_TRUE(std::regex_search(screen, stopped, std::regex(" Stopped: ([0-9,]+) blocks in ORBEL\\.KEL"))) << screen;
  std::string digits = stopped[1];
  std::erase(digits, ',');
  EXPECT_EQ(std::stol(digits), blocks.blocks);
}

}  // namespace
}  // namespace tle
