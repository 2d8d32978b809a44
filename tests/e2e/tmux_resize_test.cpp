// A resize of the terminal in the middle of a conversion (tmux_terminal.h):
// the window is redrawn from the model at each size, and neither ORBEL.KEL
// nor the transcript changes.
//
// The conversion is held in its middle whatever the machine's speed: the
// transcript goes into a named pipe of 4 KiB that the test reads, and a
// run of flagged sets scrolls a row into it for each message, so the
// program waits for room until the test takes the bytes. Each step waits
// for what the screen shows, never for a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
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

using testing::readAll;
using testing::shellQuoted;
using testing::Terminal;

const std::string flaggedStart = "Checksum error in SAT ";

// Set i of a catalogue with a wrong checksum digit on line 2: converted,
// and shown as a red message row " Checksum error in SAT 000000i - flagged".
std::string flaggedSet(long i) {
  std::string set = testing::numberedSet(i);
  char& digit = set[set.size() - 3];
  digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
  return set;
}

// True when the screen shows at least `least` message rows, of sets one
// after another, the last one after set `after`: each message and the
// empty row after it as the model holds them, not the terminal's own
// rewrapping of the rows it had.
bool messagesInOrder(const std::vector<long>& shown, std::size_t least, long after) {
  if (shown.size() < least || shown.back() <= after) return false;
  for (std::size_t i = 1; i < shown.size(); ++i)
    if (shown[i] != shown[i - 1] + 1) return false;
  return true;
}

// The set number of each message row of the screen, top to bottom.
std::vector<long> flaggedShown(const std::vector<std::string>& rows) {
  std::vector<long> numbers;
  for (const std::string& row : rows) {
    std::size_t at = row.find(flaggedStart);
    if (at != std::string::npos) numbers.push_back(std::atol(row.c_str() + at + flaggedStart.size()));
  }
  return numbers;
}

long lastFlaggedShown(Terminal& terminal) {
  std::vector<long> numbers = flaggedShown(terminal.rows());
  return numbers.empty() ? -1 : numbers.back();
}

// Reads up to `bytes` more from the pipe, waiting thirty seconds at most
// for each piece; false at its end or when nothing came.
bool take(int fd, std::string& into, std::size_t bytes) {
  char buffer[4096];
  while (bytes > 0) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 30000) <= 0) return false;
    ssize_t n = ::read(fd, buffer, bytes < sizeof buffer ? bytes : sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// Lets the conversion go on a few rows at a time (the test takes a little
// of the transcript, and the program draws a frame) until the screen shows
// what `done` asks for. False when the transcript ends first. The screen
// is drawn at most every 50 ms during a conversion: each step looks for a
// while before it lets the program go on again.
bool advanceUntil(int transcript, std::string& written, const std::function<bool()>& done) {
  for (;;) {
    for (int look = 0; look < 6; ++look) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!take(transcript, written, 512)) return done();
  }
}

// A resize in the middle of a conversion redraws the window from the
// model, and changes neither ORBEL.KEL nor the transcript (here into a
// pipe, the screen on the terminal).
TEST(TmuxResize, AResizeDuringAConversionRedrawsAndChangesNoOutput) {
  SKIP_WITHOUT_TMUX();
  // The program starts once the test holds the reading end of its
  // standard output ("ready").
  Terminal terminal(
      80, 25,
      "sh -c 'until [ -e ready ]; do sleep 0.05; done'; " + shellQuoted(testing::programPath()) + " > transcript", {});
  const long sets = 3000;  // 1000 sets, 1000 flagged ones, 1000 sets
  std::string source = testing::catalogue(1000);
  for (long i = 1000; i < 2000; ++i) source += flaggedSet(i);
  source += testing::catalogue(1000, 2000);
  terminal.dir().write("big.tle", source);
  const std::string fifo = terminal.dir().file("transcript");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int transcript = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(transcript, 0);
  ::fcntl(transcript, F_SETPIPE_SZ, 4096);
  ::fcntl(transcript, F_SETFL, ::fcntl(transcript, F_GETFL) & ~O_NONBLOCK);
  terminal.dir().write("ready", "");
  std::string written;

  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("big.tle");
  terminal.keys("Enter");
  // The program now waits for room in the pipe with messages on the screen
  // (the screen has scrolled more rows than the pipe holds).
  long before = -1;
  ASSERT_TRUE(advanceUntil(transcript, written, [&] { return (before = lastFlaggedShown(terminal)) > 1020; }))
      << terminal.screen();

  // Smaller: a window of 15 rows that holds the cursor's row, drawn when
  // the conversion goes on and shows a later message: six messages in
  // order, where the terminal's rewrapping of its old rows shows three.
  terminal.resize(50, 15);
  long small = -1;
  auto window = [&] {
    std::vector<std::string> now = terminal.rows();
    std::vector<long> shown = flaggedShown(now);
    if (now.size() != 15 || !messagesInOrder(shown, 6, before)) return false;
    small = shown.back();
    return true;
  };
  ASSERT_TRUE(advanceUntil(transcript, written, window)) << terminal.screen();
  EXPECT_LT(small, 1999) << "the messages ended before the resize";

  // Back to 80 x 25: the whole screen again, ten messages in order (the
  // first ones may carry the count, drawn at the running line's row).
  terminal.resize(80, 25);
  auto wholeScreen = [&] {
    std::vector<std::string> now = terminal.rows();
    return now.size() == 25 && messagesInOrder(flaggedShown(now), 10, small);
  };
  EXPECT_TRUE(advanceUntil(transcript, written, wholeScreen)) << terminal.screen();

  // The rest of the transcript; the pipe ends with the program.
  std::thread drain([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(transcript, buffer, sizeof buffer)) > 0;)
      written.append(buffer, static_cast<std::size_t>(n));
  });
  const bool asked = terminal.waitForCursorRow(" Other file to convert  (y/n) ? ", 120);
  if (asked) {
    terminal.type("n");
    terminal.keys("Enter");
  } else {
    terminal.keys("C-c");  // ends the program, and with it the drain
  }
  const auto status = terminal.status();
  drain.join();
  ::close(transcript);
  ASSERT_TRUE(asked) << terminal.screen();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_NE(terminal.screen().find(" Result in the file ORBEL.KEL"), std::string::npos) << terminal.screen();

  testing::TempDir dir;
  dir.write("big.tle", source);
  testing::ProgramResult r = testing::runProgram(dir.path(), {}, "big.tle\nn\n", 120);
  EXPECT_EQ(written, r.output);
  // The final screen, drawn after the resizes, ends the transcript.
  std::string screen;
  for (std::string row : terminal.rows()) screen += row.erase(row.find_last_not_of(' ') + 1) + "\n";
  screen.erase(screen.find_last_not_of('\n') + 1);
  screen += "\n";
  ASSERT_GE(r.output.size(), screen.size());
  EXPECT_EQ(r.output.substr(r.output.size() - screen.size()), screen);
  EXPECT_TRUE(readAll(terminal.dir().file("ORBEL.KEL")) == readAll(dir.file("ORBEL.KEL")));
  EXPECT_EQ(testing::countBlocksInFile(dir.file("ORBEL.KEL")).blocks, sets);
}

}  // namespace
}  // namespace tle
