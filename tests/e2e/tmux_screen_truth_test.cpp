// The screen tells the truth at every moment, on a real terminal (tmux):
//   - standard error never lands in the live screen (`> log`, `| tee log`):
//     its lines wait until the terminal is given back;
//   - a source that pauses: ORBEL.KEL holds the blocks the screen counts,
//     also after a SIGKILL;
//   - a stop at a prompt, or while a named pipe waits for its writer, ends
//     on a row of its own that says what ORBEL.KEL holds;
//   - the bytes below 32 of a name line show as glyphs and move nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle {
namespace {

using testing::AroundCommand;
using testing::Pane;
using testing::readAll;
using testing::shellQuoted;
using testing::shown;
using testing::Terminal;
namespace message = testing::message;

const std::string namePrompt = message::namePrompt + "? ";
const std::string otherPrompt = message::otherFile + "? ";
const std::string program = shellQuoted(testing::programPath());
constexpr int ansiRed = 1;  // the pane's colour number of a red background

// Polls until `done` holds, at most ten seconds.
bool waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::string rowOf(Terminal& terminal, int row) {
  const std::vector<std::string> rows = terminal.rows();
  std::string text = row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Rows 1 to `rows` of both panes, cell by cell with their colours.
void expectSameRows(Terminal& got, Terminal& expected, int rows) {
  const Pane a = got.pane(), b = expected.pane();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto& x = a[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const auto& y = b[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      ASSERT_TRUE(x.glyph == y.glyph && x.foreground == y.foreground && x.background == y.background)
          << "row " << row + 1 << ", column " << column + 1 << "\ngot:\n"
          << got.screen() << "expected:\n"
          << expected.screen();
    }
  }
}

// A missing name, then a good one: the terminal waits at the next-file
// question.
void missingThenGood(Terminal& terminal) {
  ASSERT_TRUE(terminal.waitForCursorRowToBe(shown(namePrompt))) << terminal.screen();
  terminal.type("nosuch.tle");
  ASSERT_TRUE(terminal.waitForCursorRow(namePrompt + "nosuch.tle")) << terminal.screen();
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(otherPrompt)) << terminal.screen();
  terminal.type("y");
  ASSERT_TRUE(terminal.waitForCursorRow(otherPrompt + "y")) << terminal.screen();
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRowToBe(shown(namePrompt))) << terminal.screen();
  terminal.type("a.tle");
  ASSERT_TRUE(terminal.waitForCursorRow(namePrompt + "a.tle")) << terminal.screen();
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRowToBe(shown(otherPrompt))) << terminal.screen();
}

const std::string missingLine = "tle2orbel: nosuch.tle: no such file";

// Standard output to a file, standard error the terminal: the screen is
// the one the run without redirection draws, cell by cell, and the
// standard-error line comes after it, once the terminal is given back.
TEST(TmuxStandardError, WithOutputToAFileItsLineWaitsBelowTheFinalScreen) {
  SKIP_WITHOUT_TMUX();
  Terminal redirected(80, 25, program + " > log", {"a.tle"});
  Terminal alone(80, 25, program, {"a.tle"});
  ASSERT_NO_FATAL_FAILURE(missingThenGood(redirected));
  ASSERT_NO_FATAL_FAILURE(missingThenGood(alone));
  ASSERT_NO_FATAL_FAILURE(expectSameRows(redirected, alone, 25));
  EXPECT_EQ(redirected.cursor(), alone.cursor());

  for (Terminal* terminal : {&redirected, &alone}) {
    terminal->type("n");
    terminal->keys("Enter");
    ASSERT_TRUE(terminal->status());
  }
  // The final screens agree above the cursor's row, where the line of
  // standard error follows: once, after the screen.
  const int end = alone.cursor().first;
  ASSERT_NO_FATAL_FAILURE(expectSameRows(redirected, alone, end - 1));
  EXPECT_EQ(rowOf(redirected, end), missingLine) << redirected.screen();
  EXPECT_EQ(rowOf(alone, end), "") << alone.screen();
  const std::string screen = redirected.screen();
  EXPECT_EQ(screen.find(missingLine), screen.rfind(missingLine)) << screen;
  EXPECT_NE(readAll(redirected.dir().file("log")).find(shown(message::notFound)), std::string::npos);
}

// Through tee: the same screen while the program runs; the line of
// standard error shows once the program has ended.
TEST(TmuxStandardError, ThroughTeeItsLineWaitsForTheEnd) {
  SKIP_WITHOUT_TMUX();
  Terminal teed(80, 25, program + " | tee log", {"a.tle"});
  Terminal alone(80, 25, program, {"a.tle"});
  ASSERT_NO_FATAL_FAILURE(missingThenGood(teed));
  ASSERT_NO_FATAL_FAILURE(missingThenGood(alone));
  ASSERT_NO_FATAL_FAILURE(expectSameRows(teed, alone, 25));
  EXPECT_EQ(teed.screen().find("tle2orbel:"), std::string::npos) << teed.screen();

  teed.type("n");
  teed.keys("Enter");
  ASSERT_TRUE(teed.status());
  EXPECT_TRUE(teed.waitFor(missingLine)) << teed.screen();
  const std::string log = readAll(teed.dir().file("log"));
  EXPECT_NE(log.find(shown(message::notFound)), std::string::npos) << log;
  EXPECT_EQ(log.find("tle2orbel:"), std::string::npos) << "standard error apart from the transcript";
}

// A pipe fed 1,000 sets, then nothing: while the program waits, ORBEL.KEL
// holds exactly the blocks the screen counts (999: the last set is not
// known to be whole until the byte after it comes), and a SIGKILL then
// loses none of them.
TEST(TmuxPausedSource, OrbelKelHoldsTheBlocksTheScreenCountsWhileTheSourceWaits) {
  SKIP_WITHOUT_TMUX();
  testing::TempDir fifoDir;
  const std::string fifo = fifoDir.file("feed");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  Terminal terminal(80, 25, "sh -c 'echo $$ > pid.txt; exec \"$0\" \"$1\"' " + program + " " + shellQuoted(fifo), {});
  std::optional<std::string> pidText = terminal.firstLine("pid.txt");
  ASSERT_TRUE(pidText);
  const pid_t pid = std::stoi(*pidText);
  const std::string source = testing::catalogue(1000);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the program's open
  ASSERT_GE(writer, 0);
  for (std::size_t done = 0; done < source.size();) {
    const ssize_t n = ::write(writer, source.data() + done, source.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  ASSERT_TRUE(terminal.waitFor(message::running + " 999")) << terminal.screen();
  const std::string output = terminal.dir().file("ORBEL.KEL");
  EXPECT_TRUE(waitUntil([&] { return testing::countBlocksInFile(output).blocks == 999; }))
      << testing::countBlocksInFile(output).blocks << " blocks in ORBEL.KEL";
  const testing::BlockCount held = testing::countBlocksInFile(output);
  EXPECT_EQ(held.blocks, 999);
  EXPECT_EQ(held.bytesAfter, 0);
  EXPECT_EQ(held.problem, "");
  EXPECT_NE(terminal.screen().find(message::running + " 999"), std::string::npos) << terminal.screen();

  // Nothing the program could still do on its way out: the blocks are there.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::optional<std::string> status = terminal.status();
  ::close(writer);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "137");
  const testing::BlockCount after = testing::countBlocksInFile(output);
  EXPECT_EQ(after.blocks, 999);
  EXPECT_EQ(after.bytesAfter, 0);
}

// -- A stop ---------------------------------------------------------------

struct PromptStop {
  const char* name;
  bool convertFirst;    // a file converted, the stop at the next-file question
  std::string typed;    // typed at the prompt before Ctrl-C
  bool earlierOutput;   // ORBEL.KEL from an earlier run is there at the start
  std::string stopped;  // the row under the prompt's
};

void PrintTo(const PromptStop& c, std::ostream* out) { *out << c.name; }

const std::string earlier = "blocks of an earlier run\r\n";
const std::string keptRow = " Stopped: ORBEL.KEL kept as it was";

// The command that starts the program after `before`, a shell command run
// in the terminal's folder first (before the program can look at it).
std::string after(const std::string& before, const std::string& arguments = "") {
  return "sh -c " + shellQuoted(before + " && exec \"$0\" " + arguments) + " " + program;
}
const std::string writeEarlier = "printf 'blocks of an earlier run\\r\\n' > ORBEL.KEL";

class TmuxPromptStop : public ::testing::TestWithParam<PromptStop> {};

// Ctrl-C at a prompt: the typed text stays on the prompt's row, the
// stopped row stands on the next row on red and says what ORBEL.KEL
// holds, and the status is the signal's. An earlier ORBEL.KEL is kept
// byte for byte, and none is left where there was none.
TEST_P(TmuxPromptStop, TheStoppedRowSaysWhatOrbelKelHolds) {
  SKIP_WITHOUT_TMUX();
  const PromptStop& c = GetParam();
  Terminal terminal(80, 25, c.earlierOutput ? after(writeEarlier) : program, {"a.tle"}, AroundCommand::checkGiveBack);
  std::string prompt = namePrompt;
  ASSERT_TRUE(terminal.waitForCursorRowToBe(shown(namePrompt))) << terminal.screen();
  if (c.convertFirst) {
    terminal.type("a.tle");
    ASSERT_TRUE(terminal.waitForCursorRow(namePrompt + "a.tle")) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRowToBe(shown(otherPrompt))) << terminal.screen();
    prompt = otherPrompt;
  }
  if (!c.typed.empty()) {
    terminal.type(c.typed);
    ASSERT_TRUE(terminal.waitForCursorRow(prompt + c.typed)) << terminal.screen();
  }
  const int promptRow = terminal.cursor().first;
  terminal.keys("C-c");
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "130");
  EXPECT_EQ(rowOf(terminal, promptRow), shown(prompt + c.typed)) << terminal.screen();
  EXPECT_EQ(rowOf(terminal, promptRow + 1), c.stopped) << terminal.screen();
  EXPECT_EQ(terminal.pane()[static_cast<std::size_t>(promptRow)][1].background, ansiRed) << terminal.screen();
  EXPECT_EQ(terminal.screen().find("ended before"), std::string::npos) << terminal.screen();
  terminal.expectTerminalGivenBack();

  const std::string output = terminal.dir().file("ORBEL.KEL");
  if (c.convertFirst) {
    EXPECT_EQ(readAll(output), readAll(std::string(TLE_FIXTURES) + "/worked-example.kel"));
  } else if (c.earlierOutput) {
    EXPECT_EQ(readAll(output), earlier);
  } else {
    EXPECT_FALSE(std::filesystem::exists(output)) << "an empty ORBEL.KEL left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, TmuxPromptStop,
    ::testing::Values(PromptStop{"FirstPromptEmpty", false, "", false, keptRow},
                      PromptStop{"FirstPromptTyped", false, "abc", false, keptRow},
                      PromptStop{"FirstPromptEmptyEarlierOutput", false, "", true, keptRow},
                      PromptStop{"FirstPromptTypedEarlierOutput", false, "abc", true, keptRow},
                      PromptStop{"QuestionEmpty", true, "", false, " Stopped: 1 blocks in ORBEL.KEL"},
                      PromptStop{"QuestionTypedEarlierOutput", true, "ye", true, " Stopped: 1 blocks in ORBEL.KEL"}),
    [](const ::testing::TestParamInfo<PromptStop>& param) { return std::string(param.param.name); });

// A named pipe without its writer: the banner and a row that says what the
// program waits for; Ctrl-C then is a stop like any other, never a file
// not found, and ORBEL.KEL is as it was.
TEST(TmuxFifoStop, AStopWhileANamedPipeWaitsForItsWriterIsAStop) {
  SKIP_WITHOUT_TMUX();
  for (const bool earlierOutput : {false, true}) {
    SCOPED_TRACE(earlierOutput ? "an earlier ORBEL.KEL" : "no ORBEL.KEL before");
    Terminal terminal(80, 25,
                      after(earlierOutput ? writeEarlier + " && mkfifo feed.tle" : "mkfifo feed.tle", "feed.tle"), {},
                      AroundCommand::checkGiveBack);
    ASSERT_TRUE(terminal.waitFor("  feed.tle: waiting for a writer")) << terminal.screen();
    EXPECT_EQ(rowOf(terminal, 2), testing::banner);
    EXPECT_EQ(rowOf(terminal, 3), "  feed.tle: waiting for a writer");
    terminal.keys("C-c");
    std::optional<std::string> status = terminal.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, "130");
    EXPECT_EQ(rowOf(terminal, 4), keptRow) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("Cannot find"), std::string::npos) << terminal.screen();
    terminal.expectTerminalGivenBack();
    const std::string output = terminal.dir().file("ORBEL.KEL");
    if (earlierOutput) {
      EXPECT_EQ(readAll(output), earlier);
    } else {
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

// Once the writer comes, the waiting row goes: the screen is the one a
// regular file gives, cell by cell.
TEST(TmuxFifoStop, OnceTheWriterComesTheScreenIsARegularFilesOne) {
  SKIP_WITHOUT_TMUX();
  Terminal piped(80, 25, after("mkfifo feed.tle", "feed.tle"), {});
  Terminal plain(80, 25, program + " feed.tle", {"feed.tle"});
  ASSERT_TRUE(piped.waitFor("  feed.tle: waiting for a writer")) << piped.screen();
  {
    const int writer = ::open(piped.dir().file("feed.tle").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string sets = testing::tmuxSourceSet;
    ASSERT_EQ(::write(writer, sets.data(), sets.size()), static_cast<ssize_t>(sets.size()));
    ::close(writer);
  }
  ASSERT_TRUE(piped.status());
  ASSERT_TRUE(plain.status());
  ASSERT_NO_FATAL_FAILURE(expectSameRows(piped, plain, 25));
  EXPECT_EQ(readAll(piped.dir().file("ORBEL.KEL")), readAll(plain.dir().file("ORBEL.KEL")));
}

// A name line with the bytes 7 (a beep), 11 (the cursor home), 12 (a clear)
// and 30 (a row up), on a set whose checksum fails: the message shows the
// bytes as their glyphs, on its own rows; the count, the result and the
// summary stay on theirs. The block keeps the bytes as they are.
TEST(TmuxNameBytes, ControlBytesInANameLineShowAsGlyphsAndMoveNothing) {
  SKIP_WITHOUT_TMUX();
  const std::string name = std::string("SAT\x07") + "\x0b" + "\x0c" + "\x1e" + "X";
  std::string flagged = testing::exampleLine1;
  flagged.back() = static_cast<char>('0' + (flagged.back() - '0' + 1) % 10);
  const std::string source = testing::threeLines(name, flagged, testing::exampleLine2) +
                             testing::threeLines("GOOD", testing::exampleLine1, testing::exampleLine2);
  testing::TempDir sourceDir;
  sourceDir.write("names.tle", source);
  Terminal terminal(80, 25, after("cp " + shellQuoted(sourceDir.file("names.tle")) + " .", "names.tle"), {});
  ASSERT_TRUE(terminal.status());
  const std::vector<std::string> expected = {
      "",
      testing::banner,
      "",
      message::running + " 2",
      "Checksum error in SAT\u2022\u2642\u2640\u25b2X - flagged",
      "",
      "",
      shown(message::result),
      "  names.tle: 2 blocks; 1 flagged",
  };
  for (std::size_t row = 0; row < expected.size(); ++row)
    EXPECT_EQ(rowOf(terminal, static_cast<int>(row) + 1), expected[row]) << terminal.screen();
  const std::string kel = readAll(terminal.dir().file("ORBEL.KEL"));
  EXPECT_EQ(kel.find("Satellite: " + name + "         (checksum error 2-L)\r\n"), 0u) << kel.substr(0, 80);
  EXPECT_EQ(testing::countBlocks(kel).blocks, 2);
}

}  // namespace
}  // namespace tle
