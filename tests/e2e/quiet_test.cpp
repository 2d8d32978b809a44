// The output and the quiet runs: -q shows no screen and writes no
// transcript, only the failure and summary lines on standard error;
// "-o -" without a terminal is quiet by itself; the output's name is given
// in any GNU form and named by the result and stopped rows; a command line
// the program cannot take gets one line and where to read more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/pty.h"
#include "support/spawned_program.h"
#include "support/stopped_run.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The catalogue's set 2 with another checksum digit: flagged.
std::string withAFlaggedSet() {
  std::string flagged = numberedSet(2);
  const std::size_t digit = flagged.size() - 3;
  flagged[digit] = flagged[digit] == '0' ? '1' : '0';
  return catalogue(2) + flagged + catalogue(2, 3);
}

// The blocks a plain run makes of `source`.
std::string blocksOf(const std::string& source) {
  TempDir dir;
  dir.write("x.tle", source);
  runProgram(dir.path(), {"x.tle"});
  return readAll(dir.file("ORBEL.KEL"));
}

// Through pipes: nothing on standard output, and on standard error only
// what a script is to read.
TEST(QuietTest, OnlyTheFailureAndSummaryLinesReachStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string typed;
    int status;
    std::string errors;
    long blocks;
  };
  const Case cases[] = {
      {{"-q", "clean.tle"}, "", 0, "", 5},
      {{"--quiet", "clean.tle"}, "", 0, "", 5},
      {{"clean.tle", "-q"}, "", 0, "", 5},
      {{"-q", "flagged.tle"}, "", 0, "tle2orbel: flagged.tle: 5 blocks; 1 flagged\n", 5},
      {{"-q", "--strict", "flagged.tle"}, "", 3, "tle2orbel: flagged.tle: 5 blocks; 1 flagged\n", 5},
      {{"-q", "missing.tle"}, "", 1, "tle2orbel: missing.tle: no such file\n", 0},
      {{"-q", "clean.tle", "missing.tle", "flagged.tle"},
       "",
       1,
       "tle2orbel: missing.tle: no such file\ntle2orbel: flagged.tle: 5 blocks; 1 flagged\n",
       10},
      // The dialogue is quiet too: the names are read, nothing is shown.
      {{"-q"}, "clean.tle\ny\nflagged.tle\nn\n", 0, "tle2orbel: flagged.tle: 5 blocks; 1 flagged\n", 10},
      {{"-q"}, "", 1, "tle2orbel: standard input: ended before a file was named\n", 0},
  };
  for (const Case& c : cases) {
    std::string traced;
    for (const std::string& a : c.arguments) traced += "[" + a + "]";
    SCOPED_TRACE(traced);
    TempDir dir;
    dir.write("clean.tle", catalogue(5));
    dir.write("flagged.tle", withAFlaggedSet());
    const ProgramResult r = runProgram(dir.path(), c.arguments, c.typed);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, c.blocks);
  }
}

// On a terminal -q draws nothing: the terminal receives the summary line
// and nothing else, not even the escape sequences of a screen.
TEST(QuietTest, OnATerminalNothingIsDrawn) {
  TempDir dir;
  dir.write("flagged.tle", withAFlaggedSet());
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string before = sttyOf(pty.slave);
  pid_t pid = spawnProgram(dir.path().string(), {"-q", "flagged.tle"}, onTerminal(pty));
  EXPECT_EQ(statusWhileShowing(pty, pid, 30), 0);
  // The terminal turns LF into CR LF.
  EXPECT_EQ(pty.shown, "tle2orbel: flagged.tle: 5 blocks; 1 flagged\r\n");
  EXPECT_EQ(sttyOf(pty.slave), before);
  EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, 5);
}

// "-o -" without a terminal: the blocks on standard output, and on
// standard error the lines a script reads, nothing of the screen.
TEST(QuietTest, DashODashWithoutATerminalIsQuiet) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "");
    TempDir dir;
    dir.write("flagged.tle", withAFlaggedSet());
    RunSettings run;
    run.arguments = {"-o", "-", "flagged.tle"};
    if (strict) run.arguments.push_back("--strict");
    run.inChild = [] { ::setsid(); };  // no terminal to draw on
    const ProgramResult r = runProgram(dir.path().string(), run);
    EXPECT_EQ(r.status, strict ? 3 : 0);
    EXPECT_TRUE(r.output == blocksOf(withAFlaggedSet()));
    EXPECT_EQ(r.errors, "tle2orbel: flagged.tle: 5 blocks; 1 flagged\n");
    EXPECT_FALSE(fs::exists(dir.file("ORBEL.KEL")));
  }
}

// With a terminal, "-o -" draws the screen there, and its result row says
// where the blocks went.
TEST(OutputNameTest, DashODashOnATerminalShowsTheResultOnStandardOutput) {
  TempDir dir;
  dir.write("a.tle", catalogue(3));
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  Launch launch = onTerminal(pty);
  launch.output = out[1];
  pid_t pid = spawnProgram(dir.path().string(), {"-o", "-", "a.tle"}, launch);
  ::close(out[1]);
  const std::string blocks = readToEnd(out[0]);
  ::close(out[0]);
  EXPECT_EQ(statusWhileShowing(pty, pid, 30), 0);
  EXPECT_TRUE(blocks == blocksOf(catalogue(3)));
  EXPECT_TRUE(contains(pty.shown, "Result on standard output")) << pty.shown;
  EXPECT_FALSE(contains(pty.shown, "ORBEL.KEL")) << pty.shown;
}

// Every GNU form of the output option; the result row names the file.
TEST(OutputNameTest, EveryFormOfTheOptionAndTheResultRowNamesTheFile) {
  const std::vector<std::vector<std::string>> forms = {
      {"-o", "my.kel", "a.tle"},    {"-omy.kel", "a.tle"},     {"--output", "my.kel", "a.tle"},
      {"--output=my.kel", "a.tle"}, {"a.tle", "-o", "my.kel"},
  };
  for (const std::vector<std::string>& arguments : forms) {
    std::string traced;
    for (const std::string& a : arguments) traced += "[" + a + "]";
    SCOPED_TRACE(traced);
    TempDir dir;
    dir.write("a.tle", catalogue(3));
    dir.write("ORBEL.KEL", "from an earlier run");
    const ProgramResult r = runProgram(dir.path(), arguments);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(readAll(dir.file("my.kel")) == blocksOf(catalogue(3)));
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), "from an earlier run");
    EXPECT_TRUE(contains(r.output, "\n Result in the file my.kel\n")) << r.output;
    EXPECT_FALSE(contains(r.output, "Result in the file ORBEL.KEL")) << r.output;
  }
}

// A stop names the file that holds the blocks.
TEST(OutputNameTest, TheStoppedRowNamesTheOutput) {
  TempDir dir;
  const std::string kel = dir.file("my.kel");
  const StoppedConversion run =
      runStoppedWhileConverting(dir.path().string(), {"-o", "my.kel", "big.tle"}, kel, "my.kel");
  const ProgramResult& r = run.result;
  EXPECT_EQ(r.status, 128 + SIGINT);
  ASSERT_GE(run.stoppedRowBlocks, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  EXPECT_EQ(run.stoppedRowBlocks, countBlocksInFile(kel).blocks);
  EXPECT_FALSE(fs::exists(dir.file("ORBEL.KEL")));
}

// A command line the program cannot take: one line that says why, one
// that says where to read more, status 2, nothing touched.
TEST(UsageErrorTest, OneLineAndWhereToReadMore) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{"-x"}, "unknown option -x"},
      {{"a.tle", "--quiet=1"}, "unknown option --quiet=1"},
      {{"--Strict", "a.tle"}, "unknown option --Strict"},
      {{"a.tle", "-o"}, "option -o needs a file name"},
      {{"a.tle", "--output"}, "option --output needs a file name"},
      {{"-o", "", "a.tle"}, "option -o needs a file name, not an empty one"},
      {{"--output=", "a.tle"}, "option --output needs a file name, not an empty one"},
      {{"--output", "", "a.tle"}, "option --output needs a file name, not an empty one"},
      {{"-q", "-x\x1b[2J"}, "unknown option '-x'$'\\033''[2J'"},
  };
  for (const Case& c : cases) {
    std::string traced;
    for (const std::string& a : c.arguments) traced += "[" + a + "]";
    SCOPED_TRACE(traced);
    TempDir dir;
    dir.write("a.tle", catalogue(2));
    const ProgramResult r = runProgram(dir.path(), c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "tle2orbel: " + c.problem + "\nTry 'tle2orbel --help' for more information.\n");
    EXPECT_FALSE(fs::exists(dir.file("ORBEL.KEL")));
    EXPECT_EQ(readAll(dir.file("a.tle")), catalogue(2));
  }
}

// "-o -" where standard output cannot take the blocks: " Error ", status 1,
// never a result row over blocks that were lost.
TEST(StandardOutputTest, ClosedOrFailingStandardOutputIsAnError) {
  struct Case {
    const char* what;
    bool closed;  // else /dev/full
    std::string reason;
  };
  for (const Case& c : {Case{"closed", true, "closed"}, Case{"full", false, "no space left on the device"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.tle", catalogue(3));
    RunSettings run;
    run.arguments = {"-o", "-", "a.tle"};
    const bool closed = c.closed;
    run.inChild = [closed] {
      ::setsid();  // no terminal: quiet, the failure on standard error
      if (closed) {
        ::close(1);
      } else {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, 1);
        ::close(full);
      }
    };
    const ProgramResult r = runProgram(dir.path().string(), run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "tle2orbel: standard output: " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(dir.file("ORBEL.KEL")));
  }

  // On a terminal the screen shows it.
  TempDir dir;
  dir.write("a.tle", catalogue(3));
  Pty pty;
  ASSERT_TRUE(pty.ok());
  Launch launch = onTerminal(pty);
  launch.output = closedFd;
  pid_t pid = spawnProgram(dir.path().string(), {"-o", "-", "a.tle"}, launch);
  EXPECT_EQ(statusWhileShowing(pty, pid, 30), 1);
  EXPECT_TRUE(contains(pty.shown, "Error")) << pty.shown;
  EXPECT_TRUE(contains(pty.shown, "standard output: closed")) << pty.shown;
  EXPECT_FALSE(contains(pty.shown, "Result")) << pty.shown;
}

}  // namespace
}  // namespace tle
