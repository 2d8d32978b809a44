// `tle2orbel | tee log` at a real terminal: the terminal shows, cell by
// cell, what it shows without the pipe, also once the dialogue has scrolled,
// and the log is the transcript a run through pipes writes. Ctrl-D at an
// empty prompt ends the input there, on the terminal and on the line
// display (tmux_terminal.h).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle {
namespace {

using testing::Pane;
using testing::readAll;
using testing::runThroughPipes;
using testing::shellQuoted;
using testing::Terminal;
namespace message = testing::message;

const std::vector<std::string> sixFiles = {"f1.tle", "f2.tle", "f3.tle", "f4.tle", "f5.tle", "f6.tle"};
const std::string namePrompt = message::namePrompt + "? ";

// Six conversions answered "y": the terminal then waits at the seventh
// name prompt.
void convertSix(Terminal& terminal) {
  for (const std::string& file : sixFiles) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(terminal.waitForCursorRowToBe(testing::shown(namePrompt))) << terminal.screen();
    terminal.type(file);
    ASSERT_TRUE(terminal.waitForCursorRow(namePrompt + file)) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(message::otherFile + "? ")) << terminal.screen();
    terminal.type("y");
    ASSERT_TRUE(terminal.waitForCursorRow(message::otherFile + "? y")) << terminal.screen();
    terminal.keys("Enter");
  }
  ASSERT_TRUE(terminal.waitForCursorRowToBe(testing::shown(namePrompt))) << terminal.screen();
}

TEST(TmuxTee, TheTerminalShowsWhatItShowsWithoutTheTeeAndTheLogIsThePipeTranscript) {
  SKIP_WITHOUT_TMUX();
  const std::string program = shellQuoted(testing::programPath());
  Terminal teed(80, 25, program + " | tee log", sixFiles);
  Terminal alone(80, 25, program, sixFiles);
  ASSERT_NO_FATAL_FAILURE(convertSix(teed));
  ASSERT_NO_FATAL_FAILURE(convertSix(alone));

  const Pane withTee = teed.pane();
  const Pane without = alone.pane();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto& a = withTee[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const auto& b = without[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      EXPECT_TRUE(a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background)
          << "row " << row + 1 << ", column " << column + 1 << "\nwith tee:\n"
          << teed.screen() << "without:\n"
          << alone.screen();
    }
  }
  EXPECT_EQ(teed.cursor(), alone.cursor());

  // Ctrl-D at the empty prompt ends the input, as the end of a pipe's does.
  teed.keys("C-d");
  alone.keys("C-d");
  std::optional<std::string> status = alone.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  ASSERT_TRUE(teed.status());  // the pipeline's, once tee has written the log

  std::string typed;
  for (const std::string& file : sixFiles) typed += file + "\ny\n";
  const testing::PipeRun pipes = runThroughPipes(sixFiles, typed);
  EXPECT_EQ(readAll(teed.dir().file("log")), pipes.transcript);
  EXPECT_EQ(readAll(teed.dir().file("ORBEL.KEL")), pipes.output);
  EXPECT_EQ(readAll(alone.dir().file("ORBEL.KEL")), pipes.output);
}

// On the line display (TERM=dumb) Ctrl-D at the empty name prompt ends the
// run as the end of input does: nothing converted, status 1.
TEST(TmuxTee, CtrlDAtTheLineDisplaysPromptEndsTheInput) {
  SKIP_WITHOUT_TMUX();
  Terminal terminal(80, 25, "TERM=dumb " + shellQuoted(testing::programPath()), {"a.tle"});
  ASSERT_TRUE(terminal.waitForCursorRow(namePrompt)) << terminal.screen();
  terminal.keys("C-d");
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "1");
  EXPECT_EQ(readAll(terminal.dir().file("ORBEL.KEL")), "");
}

}  // namespace
}  // namespace tle
