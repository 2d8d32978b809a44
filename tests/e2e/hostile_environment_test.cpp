// The program in surroundings a hostile user makes: standard descriptors
// closed, a second run in the same folder, descriptors left non-blocking,
// too little memory, an append-only source. Each case shows the status,
// what reached the screen, "ORBEL.KEL"'s bytes and the source's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define TLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TLE_SANITIZED 1
#endif
#endif

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

const std::string damagedSource = readAll(TLE_FIXTURES "/sets/damaged.tle");
const std::string damagedBlocks = readAll(TLE_FIXTURES "/golden/damaged.kel");

// -- Standard descriptors closed at the start ------------------------------

struct ClosedCase {
  const char* name;
  bool input, output, errors;  // which of 0, 1, 2 are closed
};
void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class ClosedDescriptorsTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorsTest, TheScreenNeverReachesTheFiles) {
  const ClosedCase& c = GetParam();
  TempDir dir;
  dir.write("d.tle", damagedSource);
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  int in = ::open("/dev/null", O_RDONLY);
  Launch launch;
  launch.input = c.input ? closedFd : in;
  launch.output = c.output ? closedFd : out[1];
  launch.errors = c.errors ? closedFd : err[1];
  pid_t pid = spawnProgram(dir.path().string(), {"d.tle"}, launch);
  for (int fd : {in, out[1], err[1]}) ::close(fd);
  std::string transcript = readToEnd(out[0]);
  std::string errors = readToEnd(err[0]);
  ::close(out[0]);
  ::close(err[0]);

  EXPECT_EQ(waitStatus(pid), 0);
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), damagedBlocks);  // blocks only, no screen rows among them
  EXPECT_EQ(readAll(dir.file("d.tle")), damagedSource);
  EXPECT_TRUE(errorsFitStatus(errors, 0)) << errors;  // the summary of the damaged sets alone
  if (!c.output) {
    EXPECT_NE(transcript.find(" Result in the file ORBEL.KEL"), std::string::npos) << transcript;
  }
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedDescriptorsTest,
                         ::testing::Values(ClosedCase{"Input", true, false, false},
                                           ClosedCase{"Output", false, true, false},
                                           ClosedCase{"InputAndOutput", true, true, false},
                                           ClosedCase{"InputOutputAndErrors", true, true, true}),
                         [](const auto& entry) { return std::string(entry.param.name); });

// -- Two runs in one folder ------------------------------------------------

TEST(SecondRunTest, ARunFindingORBELKELLockedChangesNothingAndFails) {
  TempDir dir;
  const std::string source = threeLines("ISS (ZARYA)", exampleLine1, exampleLine2);
  dir.write("sat.tle", source);
  const std::string kel = dir.write("ORBEL.KEL", damagedBlocks);
  int holder = ::open(kel.c_str(), O_RDONLY | O_CLOEXEC);  // another run holds the lock
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  for (const std::string& typed : {std::string(), std::string("sat.tle\nn\n")}) {
    SCOPED_TRACE(typed.empty() ? "name on the command line" : "name typed");
    ProgramResult r =
        runProgram(dir.path(), typed.empty() ? std::vector<std::string>{"sat.tle"} : std::vector<std::string>{}, typed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("\n Error\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Name of the 2 line element file"), std::string::npos) << "it went on after the error";
    EXPECT_EQ(readAll(kel), damagedBlocks);
    EXPECT_EQ(readAll(dir.file("sat.tle")), source);
  }
  ::close(holder);
}

// The first run is held still in the middle of its conversion; a second
// run in the same folder is refused; another program that ignores the lock
// cuts the file; the first run then goes on: it writes at the file's end
// as it is, so no hole of NUL bytes appears, and only whole blocks follow.
//
// The first run is held whatever the machine's speed: after its first
// 20,000 sets come flagged ones, whose messages scroll rows into its
// transcript, a pipe of 4 KiB that the test reads only once the file is
// cut. The program cannot end before that.
TEST(SecondRunTest, TheFirstRunsFileStaysWholeWhateverHappensMeanwhile) {
  constexpr long good = 20000, flagged = 1000, sets = 2 * good + flagged;
  TempDir dir;
  {
    std::string source = catalogue(good);
    for (long i = good; i < good + flagged; ++i) {
      std::string set = numberedSet(i);
      char& digit = set[set.size() - 3];  // line 2's checksum digit
      digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
      source += set;
    }
    source += catalogue(good, good + flagged);
    dir.write("big.tle", source);
  }
  dir.write("small.tle", threeLines("ISS (ZARYA)", exampleLine1, exampleLine2));
  const std::string kel = dir.file("ORBEL.KEL");
  const PipedProgram run = spawnIntoPipe(dir.path().string(), {"big.tle"});
  const pid_t first = run.pid;
  ASSERT_GE(first, 0);
  ::fcntl(run.output, F_SETPIPE_SZ, 4096);
  // The blocks before the first flagged set reach the file before its
  // message is shown.
  for (int i = 0; i < 60000 && countBlocksInFile(kel).blocks < good; ++i) ::usleep(1000);
  ASSERT_GE(countBlocksInFile(kel).blocks, good);
  ASSERT_TRUE(stopProgram(first));
  const std::string written = readAll(kel);

  ProgramResult second = runProgram(dir.path(), {"small.tle"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.output.find("\n Error\n"), std::string::npos) << second.output;
  EXPECT_EQ(readAll(kel), written) << "the second run changed the first run's file";

  fs::resize_file(kel, 0);  // a program that ignores the lock
  ::kill(first, SIGCONT);
  std::string transcript;
  std::thread drain([&] { transcript = readToEnd(run.output); });
  const int status = waitStatus(first);
  drain.join();
  EXPECT_EQ(status, 0) << transcript.substr(transcript.size() > 1500 ? transcript.size() - 1500 : 0);
  ::close(run.output);
  const std::string after = readAll(kel);
  EXPECT_EQ(after.find('\0'), std::string::npos) << "a hole where the old end was";
  BlockCount count = countBlocks(after);
  EXPECT_EQ(count.problem, "");
  EXPECT_EQ(count.bytesAfter, 0);
  EXPECT_GE(count.blocks, good);
  EXPECT_LE(count.blocks, sets - good);
}

// -- Descriptors left non-blocking by an earlier program -------------------

TEST(NonBlockingTest, AKeyboardThatIsNotReadyYetIsWaitedFor) {
  const std::string source = threeLines("ISS (ZARYA)", exampleLine1, exampleLine2);
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a pipe");
    TempDir dir;
    dir.write("sat.tle", source);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    int keys = terminal ? pty.slave : in[0];
    ::fcntl(keys, F_SETFL, ::fcntl(keys, F_GETFL) | O_NONBLOCK);
    Launch launch;
    launch.input = keys;
    launch.output = launch.errors = pty.slave;
    launch.controllingTerminal = terminal;
    launch.environment = {"TERM=xterm"};
    pid_t pid = spawnProgram(dir.path().string(), {}, launch);
    ::close(in[0]);
    ASSERT_TRUE(pty.waitFor("Name of the 2 line element file  ?")) << pty.shown;
    EXPECT_TRUE(asleepWithout(pid)) << "no key yet was taken for the end of the keys";
    const std::string typed = "sat.tle\rn\r";
    if (terminal) {
      pty.type(typed);
    } else {
      EXPECT_EQ(::write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    int status = statusWhileShowing(pty, pid, 10);
    ::close(in[1]);
    EXPECT_EQ(status, 0) << pty.shown;
    EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, 1);
    EXPECT_EQ(readAll(dir.file("sat.tle")), source);
  }
}

// A non-blocking standard output with a slow reader: the transcript waits
// for room and arrives whole, the same as through an ordinary pipe.
TEST(NonBlockingTest, ATranscriptIntoAFullPipeArrivesWhole) {
  TempDir dir;
  std::string source;  // many flagged sets: a message each, a long transcript
  for (int i = 0; i < 400; ++i) {
    std::string line2 = exampleLine2;
    line2.back() = line2.back() == '0' ? '1' : '0';
    source += threeLines("SAT " + std::to_string(i), exampleLine1, line2);
  }
  dir.write("flagged.tle", source);
  const std::string expected = runProgram(dir.path(), {"flagged.tle"}).output;
  ASSERT_NE(expected.find(" Result in the file ORBEL.KEL"), std::string::npos);
  dir.write("flagged.tle", source);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(out[1], F_SETPIPE_SZ, 4096);
  ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
  Launch launch;
  launch.output = out[1];
  pid_t pid = spawnProgram(dir.path().string(), {"flagged.tle"}, launch);
  ::close(out[1]);
  ASSERT_TRUE(asleepWithout(pid)) << "the transcript fitted the pipe";  // the reader is slow: it waits for room
  std::string transcript = readToEnd(out[0]);
  ::close(out[0]);
  EXPECT_EQ(waitStatus(pid), 0);
  EXPECT_EQ(transcript, expected);
}

// -- Too little memory -------------------------------------------------------

// From the smallest address space in which the program starts to one in
// which it converts, every run ends in one of the program's own ways:
// status 2 (the fatal report, or no console to show it on), 1 (a handler's
// message) or 0, with nothing from the C++ runtime on standard error, and
// "ORBEL.KEL" and the source either untouched or as a whole run leaves them.
TEST(OutOfMemoryTest, EveryShortageEndsInTheProgramsOwnWay) {
#if defined(TLE_SANITIZED)
  GTEST_SKIP() << "the sanitizer needs an address space without a limit";
#endif
  TempDir dir;
  auto runWithin = [&](rlim_t bytes, std::string& errors) {
    dir.write("d.tle", damagedSource);
    dir.write("ORBEL.KEL", "earlier");
    int err[2];
    if (::pipe(err) != 0) return -1;
    int null = ::open("/dev/null", O_RDWR);
    Launch launch;
    launch.input = launch.output = null;
    launch.errors = err[1];
    launch.addressSpace = bytes;
    pid_t pid = spawnProgram(dir.path().string(), {"d.tle"}, launch);
    ::close(null);
    ::close(err[1]);
    errors = readToEnd(err[0]);
    ::close(err[0]);
    return waitStatus(pid);
  };
  std::string errors;
  rlim_t bytes = 1 << 20;
  while (bytes < (rlim_t{1} << 30) && runWithin(bytes, errors) == 127) bytes += bytes / 8;  // the loader fails
  ASSERT_LT(bytes, rlim_t{1} << 30);
  bytes -= bytes / 8;
  int status = -1;
  int runs = 0;
  for (; status != 0 && runs < 400; ++runs, bytes += 8192) {
    status = runWithin(bytes, errors);
    if (status == 127) continue;  // the loader itself found no room
    SCOPED_TRACE(std::to_string(bytes) + " bytes of address space");
    EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
    EXPECT_TRUE(errorsFitStatus(errors, status)) << errors;
    const std::string kel = readAll(dir.file("ORBEL.KEL"));
    const std::string source = readAll(dir.file("d.tle"));
    EXPECT_TRUE(kel == "earlier" || kel == "" || (status == 0 && kel == damagedBlocks)) << kel.size();
    EXPECT_EQ(source, damagedSource);
  }
  EXPECT_EQ(status, 0) << "never converted, up to " << bytes << " bytes";
}

// -- An append-only source ---------------------------------------------------

TEST(AppendOnlyTest, AnAppendOnlySourceIsConverted) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file append-only needs root";
  TempDir dir;
  const std::string path = dir.write("d.tle", damagedSource);
  if (std::system(("chattr +a '" + path + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system has no append-only files";
  ProgramResult r = runProgram(dir.path(), {"d.tle"});
  std::system(("chattr -a '" + path + "'").c_str());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(" Result in the file ORBEL.KEL"), std::string::npos) << r.output;
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), damagedBlocks);
  EXPECT_EQ(readAll(path), damagedSource);
}

}  // namespace
}  // namespace tle
