// The program on real terminals of several sizes, through `| tee`, on a
// dumb terminal and with fast keys (tmux_terminal.h). What it writes into
// ORBEL.KEL and into a pipe is compared with a run of the same dialogue
// through pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle {
namespace {

using testing::banner;
using testing::PipeRun;
using testing::readAll;
using testing::runThroughPipes;
using testing::shellQuoted;
using testing::Terminal;

const std::vector<std::string> sixFiles = {"f1.tle", "f2.tle", "f3.tle", "f4.tle", "f5.tle", "f6.tle"};

std::string sixFilesTyped() {
  std::string typed;
  for (std::size_t i = 0; i < sixFiles.size(); ++i)
    typed += sixFiles[i] + (i + 1 < sixFiles.size() ? "\ny\n" : "\nn\n");
  return typed;
}

struct Size {
  int columns, rows;
};
void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

class TmuxWindow : public ::testing::TestWithParam<Size> {};

// Six files in one dialogue: after every step the prompt, the typed name,
// the result and the question are on the screen, on the cursor's row.
TEST_P(TmuxWindow, TheDialogueOfSixFilesStaysVisible) {
  SKIP_WITHOUT_TMUX();
  Size size = GetParam();
  Terminal terminal(size.columns, size.rows, shellQuoted(testing::programPath()), sixFiles);
  for (std::size_t i = 0; i < sixFiles.size(); ++i) {
    SCOPED_TRACE(sixFiles[i]);
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
    terminal.type(sixFiles[i]);
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? " + sixFiles[i])) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
    std::vector<std::string> rows = terminal.rows();
    std::string screen = terminal.screen();
    EXPECT_NE(screen.find(" Running...  Number of satellites:  1"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Result in the file ORBEL.KEL"), std::string::npos) << screen;
    terminal.type(i + 1 < sixFiles.size() ? "y" : "n");
    ASSERT_TRUE(terminal.waitForCursorRow(i + 1 < sixFiles.size() ? "(y/n) ? y" : "(y/n) ? n")) << terminal.screen();
    terminal.keys("Enter");
  }
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_EQ(readAll(terminal.dir().file("ORBEL.KEL")), runThroughPipes(sixFiles, sixFilesTyped()).output);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TmuxWindow, ::testing::Values(Size{60, 20}, Size{80, 24}, Size{80, 25}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
                         });

// With the output into a pipe or on a dumb terminal the dialogue is still
// seen at the keyboard before any key, with its echo; the pipe gets the
// transcript of today, byte for byte.
TEST(TmuxLines, TeeAndDumbTerminalsShowTheDialogueAsItHappens) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* name;
    std::string command;  // after the program's path
    bool logged;
  };
  const std::string program = shellQuoted(testing::programPath());
  const Case cases[] = {
      {"| tee log", program + " | tee log", true},
      {"> log", program + " > log", true},
      {"TERM=dumb", "TERM=dumb " + program, false},
      {"TERM=dumb | tee log", "TERM=dumb " + program + " | tee log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(80, 25, c.command, {"a.tle"});
    ASSERT_TRUE(terminal.waitFor(banner)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
    terminal.type("xa.");
    terminal.keys("BSpace");
    terminal.keys("BSpace");
    terminal.type(".tle");
    ASSERT_TRUE(terminal.waitFor("? x.tle")) << terminal.screen();
    terminal.keys("Escape");
    ASSERT_TRUE(terminal.waitForCursorRowWithout("x.tle")) << terminal.screen();  // erased
    terminal.type("a.tle");
    ASSERT_TRUE(terminal.waitForCursorRow("? a.tle")) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(" Result in the file ORBEL.KEL"), std::string::npos) << terminal.screen();
    terminal.type("n");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.status());
    PipeRun pipes = runThroughPipes({"a.tle"},
                                    "xa.\x7f\x7f.tle\x1b"
                                    "a.tle\nn\n");
    if (c.logged) {
      std::string log;
      for (int i = 0; i < 100 && (log = readAll(terminal.dir().file("log"))) != pipes.transcript; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // tee may still be writing
      EXPECT_EQ(log, pipes.transcript);
    }
    EXPECT_EQ(readAll(terminal.dir().file("ORBEL.KEL")), pipes.output);
  }
}

// Esc is the Esc key even when keys follow at once; the arrows do nothing
// but Left; a lone Esc erases.
TEST(TmuxKeys, EscFollowedAtOnceByKeysKeepsThem) {
  SKIP_WITHOUT_TMUX();
  Terminal terminal(80, 25, shellQuoted(testing::programPath()), {"abc"});
  // The line entered, "y" to the question, and the name prompt again.
  auto enterAndTakeAnotherFile = [&] {
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
    terminal.type("y");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  };
  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("xyz");
  ASSERT_TRUE(terminal.waitForCursorRow("? xyz"));
  terminal.keys("Escape a b c");  // one write: within a millisecond
  ASSERT_TRUE(terminal.waitForCursorRow("? abc")) << terminal.screen();
  ASSERT_NO_FATAL_FAILURE(enterAndTakeAnotherFile());
  terminal.type("ab");
  terminal.keys("Up Down Right Home End");
  terminal.type("c");
  ASSERT_TRUE(terminal.waitForCursorRow("? abc")) << terminal.screen();
  ASSERT_NO_FATAL_FAILURE(enterAndTakeAnotherFile());
  terminal.type("qq");
  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitForCursorRowToBe(" Name of the 2 line element file  ?")) << terminal.screen();  // erased
  terminal.type("abc");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
  terminal.type("n");
  terminal.keys("Enter");
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_EQ(testing::countBlocks(readAll(terminal.dir().file("ORBEL.KEL"))).blocks, 3);
}

}  // namespace
}  // namespace tle
