// A CPU-time limit (SIGXCPU from the system, not from a test's kill) on a
// terminal: the program stops at a block boundary, gives the terminal back
// and ends with 128 + SIGXCPU. It converts a catalogue for a second of CPU
// time, so it is slow. Its source is a named pipe that never ends before
// the limit, however fast the conversion.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/catalogue.h"
#include "support/endless_source.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// A CPU-time limit (prlimit --cpu=1:61): SIGXCPU after a second of work,
// on a source that lasts longer than any second of conversion.
TEST(CpuLimitTest, ACpuTimeLimitStopsAtABlockBoundaryAndGivesTheTerminalBack) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string before = sttyOf(pty.slave);
  int status = 0;
  {
    EndlessSource source(dir.file("endless.tle"));
    Launch launch = onTerminal(pty);
    launch.cpuSeconds = 1;
    pid_t pid = spawnProgram(dir.path().string(), {"endless.tle"}, launch);
    status = statusWhileShowing(pty, pid, 120);
    source.finish();
  }

  EXPECT_EQ(status, 128 + SIGXCPU);
  EXPECT_EQ(sttyOf(pty.slave), before);
  EXPECT_TRUE(cursorShownAtEnd(pty.shown));
  BlockCount count = countBlocksInFile(dir.file("ORBEL.KEL"));
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0);
  EXPECT_GT(count.blocks, 0);
}

}  // namespace
}  // namespace tle
