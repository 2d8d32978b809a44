// The signals that ask the program to stop, sent in the middle of a
// conversion: the stop comes at a block boundary, "ORBEL.KEL" holds whole
// blocks only, the final screen is written and the terminal comes back.
// The source never ends (support/endless_source.h), so the signal always
// comes in the middle, however fast the conversion; each case converts
// some megabytes first, so these run with the slow tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "e2e/signal_cases.h"
#include "support/catalogue.h"
#include "support/endless_source.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

// -- During a conversion -----------------------------------------------------

class SignalDuringAConversionTest : public ::testing::TestWithParam<int> {};

// Waits until the program has written `bytes` of ORBEL.KEL.
bool outputGrew(const std::string& kel, std::uintmax_t bytes, pid_t pid) {
  for (int i = 0; i < 20000 && stillRunning(pid); ++i) {
    std::error_code ignored;
    if (fs::file_size(kel, ignored) >= bytes && !ignored) return true;
    ::usleep(500);
  }
  return false;
}

// Through pipes: the stop comes at a block boundary, and the transcript
// ends with the final screen, whose count is the number of blocks written.
TEST_P(SignalDuringAConversionTest, ThroughAPipeStopsAtABlockBoundaryWithTheFinalScreen) {
  const int signal = GetParam();
  TempDir dir;
  EndlessSource source(dir.file("sat.tle"));
  const std::string kel = dir.file("ORBEL.KEL");
  const auto [pid, output] = spawnIntoPipe(dir.path().string(), {"sat.tle"});
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(outputGrew(kel, 1u << 20, pid));
  ::kill(pid, signal);
  std::string transcript = readToEnd(output);
  ::close(output);
  int status = waitStatus(pid, 30);
  source.finish();

  EXPECT_EQ(status, 128 + signal);
  BlockCount count = countBlocksInFile(kel);
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0) << "a block cut short";
  EXPECT_GT(count.blocks, 0);
  EXPECT_NE(transcript.find(" Running...  Number of satellites:  " + std::to_string(count.blocks) + "\n"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find(" Result in the file ORBEL.KEL"), std::string::npos) << transcript;
}

// On a terminal, the same with the terminal's modes and cursor given back.
TEST_P(SignalDuringAConversionTest, OnATerminalStopsAtABlockBoundaryAndGivesTheTerminalBack) {
  const int signal = GetParam();
  TempDir dir;
  EndlessSource source(dir.file("sat.tle"));
  const std::string kel = dir.file("ORBEL.KEL");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string before = sttyOf(pty.slave);
  const Launch launch = onTerminal(pty);
  pid_t pid = spawnProgram(dir.path().string(), {"sat.tle"}, launch);
  ASSERT_TRUE(pty.waitFor("Number of satellites:")) << pty.shown;
  ASSERT_TRUE(outputGrew(kel, 1u << 20, pid));
  ::kill(pid, signal);
  int status = statusWhileShowing(pty, pid, 10);
  source.finish();

  EXPECT_EQ(status, 128 + signal);
  EXPECT_EQ(sttyOf(pty.slave), before);
  EXPECT_TRUE(cursorShownAtEnd(pty.shown));
  BlockCount count = countBlocksInFile(kel);
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0) << "a block cut short";
  EXPECT_GT(count.blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(StopSignals, SignalDuringAConversionTest, ::testing::ValuesIn(stopSignals), signalName);

}  // namespace
}  // namespace tle
