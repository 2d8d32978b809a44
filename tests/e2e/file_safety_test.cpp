// The user's files are safe: the source is only read, whatever kind of file
// it is; the previous ORBEL.KEL stays until a conversion begins; after any
// failure ORBEL.KEL holds whole blocks, the screen's count equals them, and
// a later file of the same run appends after them; a fault writes the
// blocks gathered so far; one descriptor writes ORBEL.KEL, so a removed or
// replaced ORBEL.KEL is never written behind the user's back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/fifo_writer.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/pty.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle::testing {
namespace {

namespace fs = std::filesystem;

const std::string earlier = "blocks of an earlier run\r\n";

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What a run on a regular file holding `source` writes, converted alone.
std::string blocksOf(const std::string& source) {
  TempDir dir;
  dir.write("plain.tle", source);
  ProgramResult r = runProgram(dir.path().string(), {"plain.tle"});
  EXPECT_EQ(r.status, 0) << r.output;
  return readAll(dir.file("ORBEL.KEL"));
}

// The counts of the running lines of a transcript, in order.
std::vector<long> shownCounts(const std::string& transcript) {
  std::vector<long> counts;
  const std::regex count("Number of satellites: +([0-9]+)");
  for (auto at = std::sregex_iterator(transcript.begin(), transcript.end(), count); at != std::sregex_iterator(); ++at)
    counts.push_back(std::stol((*at)[1]));
  return counts;
}

// The byte offset right after the first `count` blocks of `blocks`.
std::size_t afterBlocks(const std::string& blocks, long count) {
  std::size_t at = 0;
  for (long line = 0; line < 14 * count; ++line) at = blocks.find("\r\n", at) + 2;
  return at;
}

// -- Sources of every kind ---------------------------------------------------

const std::string sets = catalogue(40);

struct SourceKind {
  std::string label;
  std::string bytes;  // the source file's bytes
  std::string read;   // what it converts as: its bytes as a two-line file would hold them
  // Prepares the run in `dir` (the source is "src.tle"); empty skip: runs.
  std::function<std::string(const TempDir& dir, RunSettings& run)> prepare;
  std::function<void(const TempDir& dir)> cleanUp = [](const TempDir&) {};
};
void PrintTo(const SourceKind& k, std::ostream* out) { *out << k.label; }

std::string onTheCommandLine(const TempDir&, RunSettings& run) {
  run.arguments = {"src.tle"};
  return "";
}

const std::vector<SourceKind> sourceKinds = {
    {"RegularFile", sets, sets, onTheCommandLine},
    {"Immutable", sets, sets,
     [](const TempDir& dir, RunSettings& run) {
       run.arguments = {"src.tle"};
       const std::string path = dir.file("src.tle");
       if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) return "no chattr +i here";
       return "";
     },
     [](const TempDir& dir) { std::system(("chattr -i '" + dir.file("src.tle") + "' 2>/dev/null").c_str()); }},
    {"OnAReadOnlyBindMount", sets, sets,
     [](const TempDir& dir, RunSettings& run) {
       fs::create_directory(dir.file("ro"));
       fs::copy_file(dir.file("src.tle"), dir.file("ro/src.tle"));
       const std::string ro = dir.file("ro");
       if (::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0) return "cannot bind-mount here (not root)";
       if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
         ::umount2(ro.c_str(), MNT_DETACH);
         return "cannot remount read-only here";
       }
       run.arguments = {"ro/src.tle"};
       return "";
     },
     [](const TempDir& dir) { ::umount2(dir.file("ro").c_str(), MNT_DETACH); }},
    {"StandardInputAsDash", sets, sets,
     [](const TempDir&, RunSettings& run) {
       run.arguments = {"-"};
       run.typed = sets;
       return "";
     }},
    {"DevStdinFromAPipe", sets, sets,
     [](const TempDir&, RunSettings& run) {
       run.arguments = {"/dev/stdin"};
       run.typed = sets;
       return "";
     }},
    {"FifoWithASlowWriter", sets, sets,
     [](const TempDir& dir, RunSettings& run) {
       const std::string fifo = dir.file("fifo");
       if (::mkfifo(fifo.c_str(), 0666) != 0) return "no FIFO here";
       run.arguments = {"fifo"};
       run.watch = slowFifoWriter(fifo, sets, 61);
       return "";
     }},
    {"NoFinalLineEnd", sets.substr(0, sets.size() - 2), sets, onTheCommandLine},
    {"NoFinalLineEndFromAPipe", sets.substr(0, sets.size() - 2), sets,
     [](const TempDir&, RunSettings& run) {
       run.arguments = {"-"};
       run.typed = sets.substr(0, sets.size() - 2);
       return "";
     }},
    {"ByteOrderMark", "\xEF\xBB\xBF" + sets, sets, onTheCommandLine},
    {"ByteOrderMarkFromAPipe", "\xEF\xBB\xBF" + sets, sets,
     [](const TempDir&, RunSettings& run) {
       run.arguments = {"-"};
       run.typed = "\xEF\xBB\xBF" + sets;
       return "";
     }},
};

class SourceKindTest : public ::testing::TestWithParam<SourceKind> {};

TEST_P(SourceKindTest, ConvertsLikeARegularFileAndIsOnlyRead) {
  const SourceKind& kind = GetParam();
  TempDir dir;
  dir.write("src.tle", kind.bytes);
  dir.write("ORBEL.KEL", earlier);
  RunSettings run;
  const std::string skip = kind.prepare(dir, run);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ProgramResult r = runProgram(dir.path().string(), run);
  kind.cleanUp(dir);
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  EXPECT_TRUE(contains(r.output, shown(message::result))) << r.output;
  EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == blocksOf(kind.read)) << "not the blocks of the same sets";
  EXPECT_TRUE(readAll(dir.file("src.tle")) == kind.bytes) << "the source changed";
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceKindTest, ::testing::ValuesIn(sourceKinds),
                         [](const ::testing::TestParamInfo<SourceKind>& row) { return row.param.label; });

// A process substitution, through the shell that makes it.
TEST(SourceKindTest, AProcessSubstitutionConverts) {
  if (std::system("bash -c true 2>/dev/null") != 0) GTEST_SKIP() << "no bash here";
  TempDir dir;
  dir.write("src.tle", sets);
  const std::string command = "cd '" + dir.path().string() + "' && bash -c '\"$0\" <(cat src.tle)' '" + programPath() +
                              "' </dev/null >transcript.txt 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readAll(dir.file("transcript.txt"));
  EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == blocksOf(sets));
  EXPECT_EQ(readAll(dir.file("src.tle")), sets);
}

// -- Runs that convert nothing --------------------------------------------------

struct NothingConverted {
  std::string label;
  std::function<ProgramResult(const TempDir& dir)> run;
  int status;
  std::string message;  // shown by the run; empty: none to look for
};
void PrintTo(const NothingConverted& n, std::ostream* out) { *out << n.label; }

const std::vector<NothingConverted> nothingConverted = {
    {"MissingFile", [](const TempDir& dir) { return runProgram(dir.path().string(), {"missing.tle"}); }, 1,
     message::notFound},
    {"EndOfInputAtThePrompt", [](const TempDir& dir) { return runProgram(dir.path().string(), {}, ""); }, 1, ""},
    {"UnknownOption", [](const TempDir& dir) { return runProgram(dir.path().string(), {"-x"}); }, 2, ""},
    {"TheSourceIsOrbelKel", [](const TempDir& dir) { return runProgram(dir.path().string(), {"ORBEL.KEL"}); }, 1,
     message::sourceIsOutput},
    {"TheSourceIsALinkToOrbelKel",
     [](const TempDir& dir) {
       fs::create_symlink("ORBEL.KEL", dir.file("link.tle"));
       return runProgram(dir.path().string(), {"link.tle"});
     },
     1, message::sourceIsOutput},
    {"TheSourceIsAHardLinkToOrbelKel",
     [](const TempDir& dir) {
       fs::create_hard_link(dir.file("ORBEL.KEL"), dir.file("hard.tle"));
       return runProgram(dir.path().string(), {"hard.tle"});
     },
     1, message::sourceIsOutput},
    {"CtrlCAtThePromptOnATerminal",
     [](const TempDir& dir) {
       ProgramResult r;
       Pty pty;
       if (!pty.ok()) return r;
       pid_t pid = spawnProgram(dir.path().string(), {}, onTerminal(pty));
       if (!pty.waitFor("?")) return r;
       ::kill(pid, SIGINT);
       r.status = waitStatus(pid);
       r.output = pty.shown;
       return r;
     },
     130, ""},
};

class NothingConvertedTest : public ::testing::TestWithParam<NothingConverted> {};

TEST_P(NothingConvertedTest, LeavesThePreviousOutputByteForByte) {
  const NothingConverted& c = GetParam();
  TempDir dir;
  dir.write("ORBEL.KEL", earlier + sets);  // anything at all: a catalogue here
  ProgramResult r = c.run(dir);
  EXPECT_EQ(r.status, c.status) << r.output << r.errors;
  if (!c.message.empty()) {
    EXPECT_TRUE(contains(r.output, shown(c.message))) << r.output;
  }
  EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == earlier + sets) << "the previous ORBEL.KEL changed";
}

INSTANTIATE_TEST_SUITE_P(Runs, NothingConvertedTest, ::testing::ValuesIn(nothingConverted),
                         [](const ::testing::TestParamInfo<NothingConverted>& row) { return row.param.label; });

// -- Failures at block boundaries, then a further file -------------------------

// shortWrites is none: every write request takes fewer bytes than asked,
// and the run goes on from where each stopped.
enum class Failure { fileSizeLimit, ioErrorOnWrite, ioErrorOnClose, shortWrites };

struct FailureCase {
  Failure failure;
  long block;     // the failure falls at the end of this block of the first file...
  int offset;     // ...plus this many bytes
  long sets = 6;  // the first file's sets: 3,000 make some 1.2 MB of blocks, written behind the
                  // conversion 384 KiB at a time (FileTable::manyBlocks)
};

std::string caseName(const ::testing::TestParamInfo<FailureCase>& info) {
  const char* kind[] = {"FileSizeLimit", "IoErrorOnWrite", "IoErrorOnClose", "ShortWrites"};
  const FailureCase& c = info.param;
  return std::string(kind[static_cast<int>(c.failure)]) + "AfterBlock" + std::to_string(c.block) +
         (c.offset < 0 ? "Less" : "Plus") + std::to_string(c.offset < 0 ? -c.offset : c.offset) +
         (c.sets != 6 ? "Of" + std::to_string(c.sets) : "");
}
void PrintTo(const FailureCase& c, std::ostream* out) { *out << caseName(::testing::TestParamInfo<FailureCase>(c, 0)); }

std::vector<FailureCase> failureCases() {
  std::vector<FailureCase> cases;
  for (Failure f : {Failure::fileSizeLimit, Failure::ioErrorOnWrite})
    for (long block : {0L, 1L, 4L})
      for (int offset : {-1, 0, 1})
        if (block > 0 || offset >= 0) cases.push_back({f, block, offset});
  // In a later request of 384 KiB, written while the next blocks are gathered.
  for (Failure f : {Failure::fileSizeLimit, Failure::ioErrorOnWrite})
    for (int offset : {-1, 0, 1}) cases.push_back({f, 2000, offset, 3000});
  cases.push_back({Failure::ioErrorOnClose, 6, 0});
  cases.push_back({Failure::shortWrites, 0, 100});
  cases.push_back({Failure::shortWrites, 0, 4093, 3000});
  return cases;
}

class FailureAtABlockEndTest : public ::testing::TestWithParam<FailureCase> {};

// Whatever the failure, ORBEL.KEL is some whole blocks of the first file,
// then some whole blocks of the second, and each file's count on the
// screen is the number of its blocks there.
TEST_P(FailureAtABlockEndTest, LeavesWholeBlocksThatTheCountsTell) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string first = catalogue(c.sets), second = catalogue(3, 5000);
  dir.write("a.tle", first);
  dir.write("b.tle", second);
  const std::string a = blocksOf(first), b = blocksOf(second);
  const std::size_t failAt = static_cast<std::size_t>(static_cast<long>(afterBlocks(a, c.block)) + c.offset);

  RunSettings run;
  run.arguments = {"a.tle", "b.tle"};
  run.environment = {"LD_PRELOAD=" + std::string(TLE_FAILING_IO), "TLE_FAIL_FILE=ORBEL.KEL",
                     "ASAN_OPTIONS=verify_asan_link_order=0"};
  switch (c.failure) {
    case Failure::fileSizeLimit:
      run.fileSizeLimit = failAt;
      break;
    case Failure::ioErrorOnWrite:
      run.environment.push_back("TLE_FAIL_WRITE_AT=" + std::to_string(failAt));
      break;
    case Failure::ioErrorOnClose:
      run.environment.push_back("TLE_FAIL_CLOSE=1");
      break;
    case Failure::shortWrites:  // offset: the most bytes a request takes
      run.environment.push_back("TLE_SHORT_WRITES=" + std::to_string(c.offset));
      break;
  }
  ProgramResult r = runProgram(dir.path().string(), run);
  if (c.failure == Failure::shortWrites) {
    // No failure at all: every block of both files, and nothing said.
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(shownCounts(r.output), (std::vector<long>{c.sets, 3})) << r.output;
    EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == a + b) << "not every block of both files";
    return;
  }
  EXPECT_EQ(r.status, 1) << r.output << r.errors;
  EXPECT_TRUE(contains(r.output, shown(message::error))) << r.output;

  const std::vector<long> counts = shownCounts(r.output);
  ASSERT_EQ(counts.size(), 2u) << r.output;
  const std::string kel = readAll(dir.file("ORBEL.KEL"));
  EXPECT_TRUE(kel == a.substr(0, afterBlocks(a, counts[0])) + b.substr(0, afterBlocks(b, counts[1])))
      << "not the counted whole blocks of both files:\n"
      << r.output;
  // Every block that fits under the point of failure, and nothing of the
  // one it cuts.
  const long fitting = c.offset < 0 ? c.block - 1 : c.block;
  switch (c.failure) {
    case Failure::fileSizeLimit:
      // The request that reaches the limit is cut short there, the one for
      // the rest fails with the limit's own reason.
      EXPECT_LE(kel.size(), failAt);
      EXPECT_EQ(counts[0], fitting) << r.output;
      EXPECT_TRUE(contains(r.errors, "tle2orbel: ORBEL.KEL: over the file-size limit\n")) << r.errors;
      break;
    case Failure::ioErrorOnWrite:
      // The request that crosses the point is cut short there; the one for
      // the rest meets the I/O error, with its own reason, and the block it
      // cut is taken off again. The next file is written.
      EXPECT_EQ(counts[0], fitting) << r.output;
      EXPECT_EQ(counts[1], 3) << r.output;
      EXPECT_TRUE(contains(r.errors, "tle2orbel: ORBEL.KEL: input/output error on the device\n")) << r.errors;
      break;
    case Failure::ioErrorOnClose:
      // The blocks are there, but the run says the file may not be.
      EXPECT_EQ(counts[0], c.sets);
      EXPECT_EQ(counts[1], 3);
      break;
    case Failure::shortWrites:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureAtABlockEndTest, ::testing::ValuesIn(failureCases()), caseName);

// A full file system (a small tmpfs, root only): the same, wherever the
// pages run out.
TEST(FailureAtABlockEndTest, AFullFileSystemLeavesWholeBlocksThatTheCountsTell) {
  TempDir mountPoint;
  const std::string disk = mountPoint.file("disk");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); the test needs root";
  const std::string first = catalogue(100), second = catalogue(3, 500);
  const std::string a = blocksOf(first), b = blocksOf(second);
  std::ofstream(disk + "/a.tle", std::ios::binary) << first;
  std::ofstream(disk + "/b.tle", std::ios::binary) << second;
  std::ofstream(disk + "/filler", std::ios::binary) << std::string(std::size_t{9} * 4096, 'x');
  ProgramResult r = runProgram(disk, {"a.tle", "b.tle"});
  const std::string kel = readAll(disk + "/ORBEL.KEL");
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1) << r.output;
  const std::vector<long> counts = shownCounts(r.output);
  ASSERT_EQ(counts.size(), 2u) << r.output;
  EXPECT_GT(counts[0], 0);
  EXPECT_LT(counts[0], 100);
  EXPECT_TRUE(kel == a.substr(0, afterBlocks(a, counts[0])) + b.substr(0, afterBlocks(b, counts[1]))) << r.output;
}

// -- A fault while blocks are gathered ---------------------------------------------

class FaultTest : public ::testing::TestWithParam<int> {};

// The source is a pipe the test writes 5,000 sets into and keeps open, so
// the program, done with them, waits for more, its screen counting 4,999
// (the last set's line end is not known to be whole until the byte after
// it comes); the last of their blocks are still gathered in memory (the
// first requests took 384 KiB each). The fault comes then: ORBEL.KEL holds
// the 4,999 blocks, whole. A stop request (Ctrl-C) then ends the data where
// it stands: all 5,000 sets are converted, and the run ends its normal way.
TEST_P(FaultTest, OrbelKelHoldsEveryBlockTheScreenCounted) {
  if (!tmuxAvailable()) GTEST_SKIP() << "no tmux here";
  const int signal = GetParam();
  TempDir fifoDir;
  const std::string fifo = fifoDir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  Terminal terminal(80, 25, "sh -c 'echo $$ > pid.txt; exec \"$0\" \"$1\"' " + programPath() + " " + fifo, {});
  std::optional<std::string> pidText = terminal.firstLine("pid.txt");
  ASSERT_TRUE(pidText);
  const pid_t pid = std::stoi(*pidText);
  const std::string source = catalogue(5000);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the program to open it
  ASSERT_GE(writer, 0);
  for (std::size_t done = 0; done < source.size();) {
    ssize_t n = ::write(writer, source.data() + done, source.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  ASSERT_TRUE(terminal.waitFor("Number of satellites:  4999")) << terminal.screen();
  ::kill(pid, signal);
  std::optional<std::string> status = terminal.status();
  ::close(writer);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, std::to_string(128 + signal));
  const std::string kel = readAll(terminal.dir().file("ORBEL.KEL"));
  // A stop request ends the wait for the source as its end would: the last
  // set is whole too, and the run goes out its normal way.
  const bool stop = signal == SIGINT || signal == SIGTERM;
  const long blocks = stop ? 5000 : 4999;
  EXPECT_EQ(countBlocks(kel).blocks, blocks);
  if (stop) {
    EXPECT_TRUE(terminal.waitFor("Stopped: 5,000 blocks in ORBEL.KEL")) << terminal.screen();
  }
  const std::string whole = blocksOf(source);
  EXPECT_TRUE(kel == whole.substr(0, afterBlocks(whole, blocks))) << "not the first blocks of the source";
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& row) { return std::string(sigabbrev_np(row.param)); });

// -- One descriptor writes ORBEL.KEL -------------------------------------------------

// Run A holds ORBEL.KEL at its prompt; the user removes the file, and run B
// makes a new one and converts into it. When A converts, it finds its file
// gone: it refuses, and B's file stays B's alone.
TEST(OutputLockTest, ARemovedOutputIsNeitherWrittenNorSharedWithAnotherRun) {
  TempDir dir;
  dir.write("a.tle", catalogue(3));
  dir.write("b.tle", catalogue(2000, 100));
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pid_t a = spawnProgram(dir.path().string(), {}, onTerminal(pty));
  ASSERT_TRUE(pty.waitFor("file  ?")) << pty.shown;
  fs::remove(dir.file("ORBEL.KEL"));
  ProgramResult b = runProgram(dir.path().string(), {"b.tle"});
  EXPECT_EQ(b.status, 0) << b.output;
  const std::string bBlocks = readAll(dir.file("ORBEL.KEL"));
  pty.type("a.tle\r");
  ASSERT_TRUE(pty.waitFor("(y/n) ?")) << pty.shown;
  pty.type("n\r");
  EXPECT_EQ(waitStatus(a), 1) << pty.shown;
  EXPECT_TRUE(contains(pty.shown, "Error")) << pty.shown;
  EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == bBlocks);
  EXPECT_EQ(countBlocks(bBlocks).blocks, 2000);
}

// -- Closed readers ---------------------------------------------------------------------

// ORBEL.KEL a named pipe whose reader reads a little and leaves.
TEST(ClosedReaderTest, AnOutputPipeWhoseReaderLeavesIsAnError) {
  TempDir dir;
  dir.write("a.tle", catalogue(2000));
  const std::string fifo = dir.file("ORBEL.KEL");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RunSettings run;
  run.arguments = {"a.tle"};
  run.watch = [reader](pid_t) {
    char some[100];
    if (::read(reader, some, sizeof some) <= 0) return false;  // until the first bytes come
    ::close(reader);
    return true;
  };
  ProgramResult r = runProgram(dir.path().string(), run);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(r.signalled);
  EXPECT_TRUE(contains(r.output, shown(message::error))) << r.output;
}

// Standard output without a reader (| head that has left): the program
// ends as a pipe's writer does, with whole blocks in ORBEL.KEL.
TEST(ClosedReaderTest, AScreenPipeWithoutAReaderEndsTheRunWithSigpipe) {
  TempDir dir;
  dir.write("a.tle", catalogue(3000));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);
  Launch launch;
  launch.output = out[1];
  pid_t pid = spawnProgram(dir.path().string(), {"a.tle"}, launch);
  ::close(out[1]);
  EXPECT_EQ(waitStatus(pid), 128 + SIGPIPE);
  const BlockCount count = countBlocksInFile(dir.file("ORBEL.KEL"));
  EXPECT_EQ(count.bytesAfter, 0);
  EXPECT_EQ(count.problem, "");
}

// -- Choosing the output ------------------------------------------------------------------

TEST(OutputOptionTest, DashOIntoAFileLeavesOrbelKelAlone) {
  TempDir dir;
  dir.write("a.tle", sets);
  dir.write("ORBEL.KEL", earlier);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "out.kel", "a.tle"}, std::vector<std::string>{"--output=out.kel", "a.tle"}}) {
    fs::remove(dir.file("out.kel"));
    ProgramResult r = runProgram(dir.path().string(), arguments);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(readAll(dir.file("out.kel")) == blocksOf(sets));
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), earlier);
  }
}

// Without a terminal to draw on, "-o -" is quiet: standard error keeps
// only the failure and summary lines, so that it is empty on a clean run.
TEST(OutputOptionTest, DashODashWritesTheBlocksToStandardOutputAndNothingElseWithoutATerminal) {
  TempDir dir;
  dir.write("a.tle", sets);
  RunSettings run;
  run.arguments = {"-o", "-", "a.tle"};
  run.inChild = [] { ::setsid(); };  // no terminal to draw on
  ProgramResult r = runProgram(dir.path().string(), run);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(r.output == blocksOf(sets)) << r.output.substr(0, 400);
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(fs::exists(dir.file("ORBEL.KEL")));
}

}  // namespace
}  // namespace tle::testing
