// A CPU-time limit (SIGXCPU from the system, not from a test's kill) on a
// terminal: the program stops at a block boundary, gives the terminal back
// and ends with 128 + SIGXCPU. It converts a catalogue for a second of CPU
// time, so it is slow. Its source is a named pipe that never ends before
// the limit, however fast the conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/catalogue.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// A source that outlasts any limit: a named pipe fed the same 10,000
// sets over and over until the program stops reading it. It waits for the
// program to hold the reading end (opening for writing without waiting
// succeeds only then), or for `done`.
class EndlessSource {
 public:
  explicit EndlessSource(std::string path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
    writer_ = std::thread([this] { feed(); });
  }
  ~EndlessSource() {
    done_ = true;
    writer_.join();
  }
  EndlessSource(const EndlessSource&) = delete;
  EndlessSource& operator=(const EndlessSource&) = delete;
  void finish() { done_ = true; }

 private:
  void feed() {
    int fd = -1;
    while (!done_ && (fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) ::sched_yield();
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    const std::string sets = catalogue(10000);
    // The reader gone, a write fails with EPIPE (SIGPIPE is ignored meanwhile).
    for (bool more = true; more;) {
      for (std::size_t at = 0; more && at < sets.size();) {
        const ssize_t n = ::write(fd, sets.data() + at, sets.size() - at);
        more = n > 0;
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
      }
    }
    ::close(fd);
  }
  std::string path_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

// A CPU-time limit (prlimit --cpu=1:61): SIGXCPU after a second of work,
// on a source that lasts longer than any second of conversion.
TEST(CpuLimitTest, ACpuTimeLimitStopsAtABlockBoundaryAndGivesTheTerminalBack) {
  TempDir dir;
  struct sigaction ignore = {}, before_pipe = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before_pipe);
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
  ::sigaction(SIGPIPE, &before_pipe, nullptr);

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
