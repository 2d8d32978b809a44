// A resize of the terminal in the middle of a conversion (tmux_terminal.h):
// the window is redrawn from the model at each size, and neither ORBEL.KEL
// nor the transcript changes.
//
// The conversion is held in its middle whatever the machine's speed: the
// source is a named pipe that the test fills a part at a time, and the
// program waits for each next part with its screen up to date. Each step
// waits for what the screen shows, never for a time.
#include <fcntl.h>
#include <gtest/gtest.h>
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

// Every byte of `bytes` into the pipe `fd`.
bool feed(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Looks at the screen until `done` holds, for at most thirty seconds: the
// program, waiting for the source's next part, has drawn all it will.
bool screenShows(const std::function<bool()>& done) {
  for (int look = 0; look < 600; ++look) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string flaggedSets(long from, long to) {
  std::string sets;
  for (long i = from; i < to; ++i) sets += flaggedSet(i);
  return sets;
}

// A resize in the middle of a conversion redraws the window from the
// model, and changes neither ORBEL.KEL nor the transcript (here into a
// file, the screen on the terminal).
TEST(TmuxResize, AResizeDuringAConversionRedrawsAndChangesNoOutput) {
  SKIP_WITHOUT_TMUX();
  // Standard error apart: the summary of the flagged sets goes there, not
  // onto the terminal whose rows are compared.
  Terminal terminal(80, 25, shellQuoted(testing::programPath()) + " > transcript 2> errors", {});
  const long sets = 3000;  // 1000 sets, 1000 flagged ones, 1000 sets
  const std::string first = testing::catalogue(1000) + flaggedSets(1000, 1030);
  const std::string second = flaggedSets(1030, 1045), third = flaggedSets(1045, 1060);
  const std::string rest = flaggedSets(1060, 2000) + testing::catalogue(1000, 2000);
  const std::string fifo = terminal.dir().file("big.tle");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("big.tle");
  terminal.keys("Enter");
  const int source = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the program opens it
  ASSERT_GE(source, 0);
  // The program converts the first part and waits for more, its screen
  // showing the messages up to the last set it could finish.
  ASSERT_TRUE(feed(source, first));
  long before = -1;
  ASSERT_TRUE(screenShows([&] { return (before = lastFlaggedShown(terminal)) >= 1028; })) << terminal.screen();

  // Smaller: a window of 15 rows that holds the cursor's row, drawn when
  // the conversion goes on and shows a later message: six messages in
  // order, where the terminal's rewrapping of its old rows shows three.
  terminal.resize(50, 15);
  ASSERT_TRUE(feed(source, second));
  long small = -1;
  auto window = [&] {
    std::vector<std::string> now = terminal.rows();
    std::vector<long> shown = flaggedShown(now);
    if (now.size() != 15 || !messagesInOrder(shown, 6, before)) return false;
    small = shown.back();
    return true;
  };
  ASSERT_TRUE(screenShows(window)) << terminal.screen();

  // Back to 80 x 25: the whole screen again, ten messages in order.
  terminal.resize(80, 25);
  ASSERT_TRUE(feed(source, third));
  auto wholeScreen = [&] {
    std::vector<std::string> now = terminal.rows();
    return now.size() == 25 && messagesInOrder(flaggedShown(now), 10, small);
  };
  EXPECT_TRUE(screenShows(wholeScreen)) << terminal.screen();

  // The rest of the source; its end ends the file.
  ASSERT_TRUE(feed(source, rest));
  ::close(source);
  const bool asked = terminal.waitForCursorRow(" Other file to convert  (y/n) ? ", 120);
  if (asked) {
    terminal.type("n");
    terminal.keys("Enter");
  } else {
    terminal.keys("C-c");
  }
  const auto status = terminal.status();
  ASSERT_TRUE(asked) << terminal.screen();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_NE(terminal.screen().find(" Result in the file ORBEL.KEL"), std::string::npos) << terminal.screen();

  const std::string whole = first + second + third + rest;
  testing::TempDir dir;
  dir.write("big.tle", whole);
  testing::ProgramResult r = testing::runProgram(dir.path(), {}, "big.tle\nn\n", 120);
  EXPECT_EQ(readAll(terminal.dir().file("transcript")), r.output);
  // The final screen, drawn after the resizes, ends the transcript.
  std::string screen;
  for (std::string row : terminal.rows()) screen += row.erase(row.find_last_not_of(' ') + 1) + "\n";
  screen.erase(screen.find_last_not_of('\n') + 1);
  screen += "\n";
  ASSERT_GE(r.output.size(), screen.size());
  EXPECT_EQ(r.output.substr(r.output.size() - screen.size()), screen);
  EXPECT_TRUE(readAll(terminal.dir().file("ORBEL.KEL")) == readAll(dir.file("ORBEL.KEL")));
  EXPECT_EQ(testing::countBlocksInFile(dir.file("ORBEL.KEL")).blocks, sets);
  EXPECT_EQ(readAll(terminal.dir().file("errors")), "tle2orbel: big.tle: 3,000 blocks; 1,000 flagged\n");
}

}  // namespace
}  // namespace tle
