// One request to stop is heard wherever the program is, and always ends
// the run its normal way: the " Stopped: " row last in the transcript, the
// whole blocks of the run in ORBEL.KEL, the status 128 + the signal. Also
// where no block boundary ever comes: a source that gives bytes without
// end and never a set (a device of zeros, a sparse file, endless junk
// lines, a catalogue then zeros, a JSON document of endless blanks), and a
// write that waits for room in a pipe whose reader does not read.
//
// Each case waits for its state (the program has read megabytes of the
// source, or has filled the output pipe and sleeps), then sends one
// SIGTERM; two of them get one Ctrl-C on a real terminal instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/endless_source.h"
#include "support/program.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes the process has read so far (its rchar), 0 when not known.
std::uint64_t bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

// The process sleeps in the kernel, waiting for something (any process,
// not only a child of the test).
bool sleeping(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("State:", 0) == 0) return line.find("S (sleeping)") != std::string::npos;
  return false;
}

// The read end of a named pipe that is ORBEL.KEL, held open and never read
// until the run has ended.
class StalledOutput {
 public:
  explicit StalledOutput(const std::string& path) {
    ::mkfifo(path.c_str(), 0600);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~StalledOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  StalledOutput(const StalledOutput&) = delete;
  StalledOutput& operator=(const StalledOutput&) = delete;
  // The pipe holds more than half of what it can: with the writer asleep,
  // it has no room for the next block (a pipe's room goes by pages).
  bool filling() const {
    int held = 0;
    return ::ioctl(fd_, FIONREAD, &held) == 0 && held > ::fcntl(fd_, F_GETPIPE_SZ) / 2;
  }
  // Everything in it, once the writer is gone.
  std::string drain() const {
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int fd_ = -1;
};

// What a case set up, kept until the run has ended.
struct Scene {
  std::string source;                      // the name on the command line
  std::function<bool(pid_t)> ready;        // the state to signal in
  std::unique_ptr<EndlessSource> feeder;   // a source fed by the test
  std::unique_ptr<StalledOutput> stalled;  // ORBEL.KEL, a pipe nobody reads
  long blocks = -1;                        // the blocks the run must end with; -1: any
};

constexpr std::uint64_t megabytes = 4u << 20;

struct StopCase {
  const char* name;
  std::function<void(const TempDir&, Scene&)> prepare;
};

const std::string earlier = "blocks of an earlier run\r\n";

const StopCase stopCases[] = {
    {"DeviceOfZeros",
     [](const TempDir&, Scene& s) {
       s.source = "/dev/zero";
       s.ready = [](pid_t pid) { return bytesRead(pid) > megabytes; };
       s.blocks = 0;
     }},
    {"SparseFile",
     [](const TempDir& dir, Scene& s) {
       s.source = "sparse.tle";
       const int fd = ::open(dir.file(s.source).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
       EXPECT_EQ(::ftruncate(fd, off_t{20} << 30), 0);  // 20 GiB of nothing
       ::close(fd);
       s.ready = [](pid_t pid) { return bytesRead(pid) > megabytes; };
       s.blocks = 0;
     }},
    {"EndlessJunkLines",
     [](const TempDir& dir, Scene& s) {
       s.source = "junk.fifo";
       s.feeder = std::make_unique<EndlessSource>(dir.file(s.source), "", std::string(4096, 'x') + "\ntext\n");
       EndlessSource* feeder = s.feeder.get();
       s.ready = [feeder](pid_t) { return feeder->written() > megabytes; };
       s.blocks = 0;
     }},
    {"CatalogueThenZeros",
     [](const TempDir& dir, Scene& s) {
       s.source = "zeros.fifo";
       const std::string sets = catalogue(490);
       s.feeder = std::make_unique<EndlessSource>(dir.file(s.source), sets, std::string(65536, '\0'));
       EndlessSource* feeder = s.feeder.get();
       const std::uint64_t after = sets.size() + megabytes;
       s.ready = [feeder, after](pid_t) { return feeder->written() > after; };
       s.blocks = 490;
     }},
    {"JsonOfEndlessBlanks",
     [](const TempDir& dir, Scene& s) {
       s.source = "blanks.json";
       s.feeder = std::make_unique<EndlessSource>(dir.file(s.source), "[", std::string(8192, ' ') + "\r\n\t");
       EndlessSource* feeder = s.feeder.get();
       s.ready = [feeder](pid_t) { return feeder->written() > megabytes; };
       s.blocks = 0;
     }},
    {"StalledOutput",
     [](const TempDir& dir, Scene& s) {
       s.source = "sets.tle";
       writeCatalogue(dir.file(s.source), 20000);  // far more blocks than the pipe takes
       std::filesystem::remove(dir.file("ORBEL.KEL"));
       s.stalled = std::make_unique<StalledOutput>(dir.file("ORBEL.KEL"));
       StalledOutput* stalled = s.stalled.get();
       s.ready = [stalled](pid_t pid) { return stalled->filling() && asleepWithout(pid); };
     }},
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

// The last row of a transcript, without its line end.
std::string lastRow(const std::string& transcript) {
  std::string text = transcript;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// The blocks a " Stopped: " row counts; -1 for another row.
long stoppedBlocks(const std::string& row) {
  std::smatch found;
  if (!std::regex_match(row, found, std::regex(" Stopped: ([0-9,]+) blocks in ORBEL\\.KEL"))) return -1;
  std::string digits = found[1];
  std::erase(digits, ',');
  return std::stol(digits);
}

class StopRequestTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequestTest, OneSigtermEndsTheRunWithTheStoppedRowAndWholeBlocks) {
  TempDir dir;
  dir.write("ORBEL.KEL", earlier);
  Scene scene;
  GetParam().prepare(dir, scene);
  Clock::time_point signalled{};
  RunSettings run;
  run.arguments = {scene.source};
  run.watch = [&](pid_t pid) {
    if (!scene.ready(pid)) return false;
    signalled = Clock::now();
    ::kill(pid, SIGTERM);
    return true;
  };
  const ProgramResult r = runProgram(dir.path().string(), run);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
  ASSERT_NE(signalled, Clock::time_point{}) << "never came to the state to signal in\n" << r.output << r.errors;
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.output << r.errors;
  // Heard at once: a run that misses the request goes on for ever.
  EXPECT_LT(took.count(), 5000) << "the run ended " << took.count() << " ms after the signal";

  const long shown = stoppedBlocks(lastRow(r.output));
  ASSERT_GE(shown, 0) << "the last row is no \" Stopped: \" row:\n"
                      << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  const BlockCount kel = scene.stalled ? countBlocks(scene.stalled->drain()) : countBlocksInFile(dir.file("ORBEL.KEL"));
  EXPECT_EQ(kel.problem, "");
  EXPECT_EQ(kel.bytesAfter, 0) << "a block cut short";
  EXPECT_EQ(kel.blocks, shown);
  if (scene.blocks >= 0) {
    EXPECT_EQ(shown, scene.blocks);
  }
  if (scene.stalled) {
    EXPECT_GT(shown, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, StopRequestTest, ::testing::ValuesIn(stopCases),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return std::string(row.param.name); });

// Ctrl-C on a real terminal, reading a device of zeros and writing into a
// pipe nobody reads: the final screen's last row says so, the status is
// that of SIGINT.
TEST(TmuxStopRequest, CtrlCWhileReadingZerosOrWaitingForRoomEndsTheRun) {
  SKIP_WITHOUT_TMUX();
  for (const char* which : {"DeviceOfZeros", "StalledOutput"}) {
    SCOPED_TRACE(which);
    const bool stalledCase = std::string(which) == "StalledOutput";
    TempDir own;  // the source and a stalled output live here, the terminal's folder is its own
    Scene scene;
    std::string arguments = " /dev/zero";
    if (stalledCase) {
      writeCatalogue(own.file("sets.tle"), 20000);
      scene.stalled = std::make_unique<StalledOutput>(own.file("out.kel"));
      arguments = " -o " + shellQuoted(own.file("out.kel")) + " " + shellQuoted(own.file("sets.tle"));
    }
    Terminal terminal(80, 25, "sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' " + shellQuoted(programPath()) + arguments,
                      {}, AroundCommand::checkGiveBack);
    std::optional<std::string> pidText = terminal.firstLine("pid.txt");
    ASSERT_TRUE(pidText);
    const pid_t pid = std::stoi(*pidText);
    // The state: megabytes of zeros read, or the pipe full and the program asleep.
    bool ready = false;
    for (int i = 0; i < 60000 && !ready; ++i) {
      ready = stalledCase ? scene.stalled->filling() && sleeping(pid) : bytesRead(pid) > megabytes;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ready) << "read " << bytesRead(pid) << "\n" << terminal.screen();
    terminal.keys("C-c");
    std::optional<std::string> status = terminal.status();
    ASSERT_TRUE(status) << terminal.screen();
    EXPECT_EQ(*status, std::to_string(128 + SIGINT));
    EXPECT_TRUE(terminal.waitFor(" Stopped: ")) << terminal.screen();
    terminal.expectTerminalGivenBack();
    if (stalledCase) {
      const BlockCount kel = countBlocks(scene.stalled->drain());
      EXPECT_EQ(kel.problem, "");
      EXPECT_EQ(kel.bytesAfter, 0);
      EXPECT_GT(kel.blocks, 0);
    }
  }
}

}  // namespace
}  // namespace tle::testing
