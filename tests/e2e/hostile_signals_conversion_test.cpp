// The signals that ask the program to stop, sent in the middle of a long
// conversion: the stop comes at a block boundary, "ORBEL.KEL" holds whole
// blocks only, the final screen is written and the terminal comes back.
// Each case converts a large catalogue, so these run with the slow tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "support/catalogue.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

// As the terminal shows it: the blank after "?" is a cursor move there.
const std::string namePrompt = "Name of the 2 line element file  ?";
const std::string workedSource = threeLines("ISS (ZARYA)", exampleLine1, exampleLine2);

// The signals that ask the program to stop.
constexpr int stopSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGALRM,
                               SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

std::string signalName(const ::testing::TestParamInfo<int>& info) { return sigabbrev_np(info.param); }

// -- During a conversion -----------------------------------------------------

constexpr long setCount = 200000;

class SignalDuringAConversionTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { source_ = new std::string(catalogue(setCount)); }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static std::string* source_;
};
std::string* SignalDuringAConversionTest::source_ = nullptr;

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
  dir.write("sat.tle", *source_);
  const std::string kel = dir.file("ORBEL.KEL");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  Launch launch;
  launch.output = out[1];
  pid_t pid = spawnProgram(dir.path().string(), {"sat.tle"}, launch);
  ::close(out[1]);
  ASSERT_TRUE(outputGrew(kel, 1u << 20, pid));
  ::kill(pid, signal);
  std::string transcript = readToEnd(out[0]);
  ::close(out[0]);
  int status = waitStatus(pid, 30);

  EXPECT_EQ(status, 128 + signal);
  BlockCount count = countBlocksInFile(kel);
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0) << "a block cut short";
  EXPECT_GT(count.blocks, 0);
  EXPECT_LT(count.blocks, setCount);
  EXPECT_NE(transcript.find(" Running...  Number of satellites:  " + std::to_string(count.blocks) + "\n"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find(" Result in the file ORBEL.KEL"), std::string::npos) << transcript;
  EXPECT_EQ(readAll(dir.file("sat.tle")), *source_ + "\r\n");
}

// On a terminal, the same with the terminal's modes and cursor given back.
TEST_P(SignalDuringAConversionTest, OnATerminalStopsAtABlockBoundaryAndGivesTheTerminalBack) {
  const int signal = GetParam();
  TempDir dir;
  dir.write("sat.tle", *source_);
  const std::string kel = dir.file("ORBEL.KEL");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string before = sttyOf(pty.slave);
  Launch launch;
  launch.input = launch.output = launch.errors = pty.slave;
  launch.controllingTerminal = true;
  launch.environment = {"TERM=xterm"};
  pid_t pid = spawnProgram(dir.path().string(), {"sat.tle"}, launch);
  ASSERT_TRUE(pty.waitFor("Number of satellites:")) << pty.shown;
  ASSERT_TRUE(outputGrew(kel, 1u << 20, pid));
  ::kill(pid, signal);
  int status = -1;
  for (int i = 0; i < 1000 && status < 0; ++i) {
    pty.drain(10);
    if (!stillRunning(pid)) status = waitStatus(pid);
  }
  pty.drain(50);

  EXPECT_EQ(status, 128 + signal);
  EXPECT_EQ(sttyOf(pty.slave), before);
  EXPECT_TRUE(cursorShownAtEnd(pty.shown));
  BlockCount count = countBlocksInFile(kel);
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0) << "a block cut short";
  EXPECT_LT(count.blocks, setCount);
}

INSTANTIATE_TEST_SUITE_P(StopSignals, SignalDuringAConversionTest, ::testing::ValuesIn(stopSignals), signalName);

}  // namespace
}  // namespace tle
