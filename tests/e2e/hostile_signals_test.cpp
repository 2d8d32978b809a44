// Every signal whose default action ends the program, sent as a hostile
// user or the system would send it: the terminal's modes (`stty -a`) and
// its cursor come back, the status is 128 + the signal, "ORBEL.KEL" holds
// whole blocks only, and a source file is only changed once it is
// converted.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "e2e/signal_cases.h"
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

// -- At the prompt, on a terminal: half a name typed, then the signal. -----

class SignalAtThePromptTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtThePromptTest, GivesTheTerminalBackAtOnceAndConvertsNothing) {
  const int signal = GetParam();
  TempDir dir;
  dir.write("sat.tle", workedSource);
  dir.write("ORBEL.KEL", "blocks of an earlier run\r\n");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string before = sttyOf(pty.slave);
  const Launch launch = onTerminal(pty);
  pid_t pid = spawnProgram(dir.path().string(), {}, launch);
  ASSERT_TRUE(pty.waitFor(namePrompt)) << pty.shown;
  const std::size_t promptEnd = pty.shown.size();
  pty.type("sat.tle");  // no Enter: the name is not complete
  for (int i = 0; i < 200 && pty.shown.find("sat.tle", promptEnd) == std::string::npos; ++i) pty.drain(10);
  ASSERT_NE(pty.shown.find("sat.tle", promptEnd), std::string::npos) << pty.shown;
  ::kill(pid, signal);
  int status = waitStatus(pid, 10);
  pty.drain(50);

  EXPECT_EQ(status, 128 + signal) << pty.shown;
  EXPECT_EQ(sttyOf(pty.slave), before);
  EXPECT_TRUE(cursorShownAtEnd(pty.shown)) << pty.shown;
  EXPECT_EQ(readAll(dir.file("sat.tle")), workedSource) << "a name never entered was converted";
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), "blocks of an earlier run\r\n");  // nothing converted: kept
}

INSTANTIATE_TEST_SUITE_P(StopSignals, SignalAtThePromptTest, ::testing::ValuesIn(stopSignals), signalName);
INSTANTIATE_TEST_SUITE_P(AbruptSignals, SignalAtThePromptTest, ::testing::ValuesIn(abruptSignals), signalName);

// -- A second signal of the same kind while the program is ending ----------

// The program has converted its file and is writing its final screen into
// a pipe nobody reads: the first SIGTERM waits for the screen to go out,
// the second ends the program at once.
TEST(SecondSignalTest, ASecondSignalOfTheSameKindEndsTheProgramAtOnce) {
  TempDir dir;
  dir.write("sat.tle", workedSource);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(out[1], F_SETPIPE_SZ, 4096);
  ::fcntl(out[1], F_SETFL, O_NONBLOCK);
  while (::write(out[1], "full", 4) > 0) {
  }
  Launch launch;
  launch.output = out[1];
  int fill = ::fcntl(out[1], F_GETFL);
  ::fcntl(out[1], F_SETFL, fill & ~O_NONBLOCK);  // the program gets a blocking, full pipe
  pid_t pid = spawnProgram(dir.path().string(), {"sat.tle"}, launch);
  ::close(out[1]);
  const std::string kel = dir.file("ORBEL.KEL");
  for (int i = 0; i < 60000 && countBlocksInFile(kel).blocks < 1; ++i) ::usleep(1000);
  // The block is written; the final screen waits for room in the pipe.
  ASSERT_TRUE(asleepWithout(pid, SIGTERM)) << "the program ended with its pipe full";
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(asleepWithout(pid, SIGTERM)) << "the first signal ended the program at once";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitStatus(pid, 5), 128 + SIGTERM);
  ::close(out[0]);
  EXPECT_EQ(countBlocksInFile(kel).blocks, 1);
}

}  // namespace
}  // namespace tle
