// Every failure names its file and its reason: one row under the handler's
// own message, in its colours, and, with standard output a pipe, the same
// words on standard error as "tle2orbel: FILE: reason". The program is run
// as a script runs it: in a folder of its own, its output into a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/stopped_run.h"
#include "support/temp_dir.h"

namespace tle::testing {
namespace {

namespace fs = std::filesystem;

const std::string oneSet = threeLines("ISS (ZARYA)", exampleLine1, exampleLine2);

// The rows of a transcript, without their line ends.
std::vector<std::string> rowsOf(const std::string& transcript) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end = transcript.find('\n'); end != std::string::npos; end = transcript.find('\n', start)) {
    rows.push_back(transcript.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// The row after the first one equal to `row`; "" when there is none.
std::string rowAfter(const std::vector<std::string>& rows, const std::string& row) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    if (rows[i] == row) return rows[i + 1];
  return "";
}

struct FailureKind {
  const char* name;
  // Prepares the folder and gives the source's name on the command line;
  // what it returns is kept until the run has ended (a held lock).
  std::function<std::string(const TempDir&, int& held)> prepare;
  std::string handlerRow;  // the handler's message as the transcript shows it
  std::string file;        // named by the added row
  std::string reason;      // the words after "FILE: ", or their start when `startOnly`
  bool startOnly = false;
  bool needsUnprivileged = false;
  // The write failures: the failing-write stand-in (support/failing_io.cpp)
  // and its settings, or a file-size limit.
  std::vector<std::string> environment = {};
  std::optional<rlim_t> fileSizeLimit = {};
};

// The stand-in for write() on ORBEL.KEL: the write that would carry it past
// byte 100 writes up to there, and the next fails with `error`.
std::vector<std::string> failingWrite(const std::string& error) {
  return {"LD_PRELOAD=" + std::string(TLE_FAILING_IO), "ASAN_OPTIONS=verify_asan_link_order=0",
          "TLE_FAIL_FILE=ORBEL.KEL", "TLE_FAIL_WRITE_AT=100", "TLE_FAIL_ERROR=" + error};
}

std::string sourceNamed(const TempDir& dir, const std::string& name, const std::string& bytes) {
  dir.write(name, bytes);
  return name;
}

const FailureKind failureKinds[] = {
    {"MissingFile", [](const TempDir&, int&) { return std::string("missing.tle"); }, shown(message::notFound),
     "missing.tle", "no such file"},
    {"UnreadableFile",
     [](const TempDir& dir, int&) {
       std::string name = sourceNamed(dir, "secret.tle", oneSet);
       ::chmod(dir.file(name).c_str(), 0200);
       return name;
     },
     shown(message::notFound), "secret.tle", "permission denied", false, true},
    {"SourceIsAFolder",
     [](const TempDir& dir, int&) {
       fs::create_directory(dir.file("folder.tle"));
       return std::string("folder.tle");
     },
     shown(message::notFound), "folder.tle", "is a folder"},
    {"LockHeldByAnotherRun",
     [](const TempDir& dir, int& held) {
       held = ::open(dir.file("ORBEL.KEL").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
       EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
       return sourceNamed(dir, "sats.tle", oneSet);
     },
     shown(message::error), "ORBEL.KEL", "in use by another tle2orbel run"},
    {"OutputIsAFolder",
     [](const TempDir& dir, int&) {
       fs::create_directory(dir.file("ORBEL.KEL"));
       return sourceNamed(dir, "sats.tle", oneSet);
     },
     shown(message::error), "ORBEL.KEL", "is a folder"},
    {"FullDevice",
     [](const TempDir& dir, int&) {
       fs::create_symlink("/dev/full", dir.file("ORBEL.KEL"));
       return sourceNamed(dir, "sats.tle", oneSet);
     },
     shown(message::error), "ORBEL.KEL", "no space left on the device"},
    // A write cut short, then the next one refused: each reason its own.
    {"WriteFailsWithAnInputOutputError", [](const TempDir& dir, int&) { return sourceNamed(dir, "sats.tle", oneSet); },
     shown(message::error), "ORBEL.KEL", "input/output error on the device", false, false, failingWrite("EIO")},
    {"WriteFailsWithNoSpaceLeft", [](const TempDir& dir, int&) { return sourceNamed(dir, "sats.tle", oneSet); },
     shown(message::error), "ORBEL.KEL", "no space left on the device", false, false, failingWrite("ENOSPC")},
    {"WriteFailsOverTheQuota", [](const TempDir& dir, int&) { return sourceNamed(dir, "sats.tle", oneSet); },
     shown(message::error), "ORBEL.KEL", "over the disk quota", false, false, failingWrite("EDQUOT")},
    {"WriteFailsWithTheFileSizeLimit",
     [](const TempDir& dir, int&) { return sourceNamed(dir, "sats.tle", oneSet); },
     shown(message::error),
     "ORBEL.KEL",
     "over the file-size limit",
     false,
     false,
     {},
     rlim_t{100}},
    {"CutXmlDocument",
     [](const TempDir& dir, int&) {
       return sourceNamed(dir, "sats.xml",
                          "<?xml version=\"1.0\"?>\n<ndm>\n<omm>\n<body><segment><data>\n<meanElements>\n<EPOCH>");
     },
     shown(message::error), "sats.xml", "", true},
    {"MalformedJson",
     [](const TempDir& dir, int&) { return sourceNamed(dir, "sats.json", "[{\"OBJECT_NAME\": \"X\",,]\n"); },
     shown(message::error), "sats.json", "", true},
    {"EndMarkInsideALine",
     [](const TempDir& dir, int&) {
       return sourceNamed(dir, "sats.tle", oneSet + "SECOND\r\n" + exampleLine1.substr(0, 30) + "\x1a");
     },
     shown(message::error), "sats.tle", "line 5: cut short by ^Z"},
};

// Tests show a kind by its name.
void PrintTo(const FailureKind& kind, std::ostream* out) { *out << kind.name; }

class FailureReasonTest : public ::testing::TestWithParam<FailureKind> {};

TEST_P(FailureReasonTest, TheHandlersMessageThenARowNamingTheFileAndTheReason) {
  const FailureKind& kind = GetParam();
  if (kind.needsUnprivileged && ::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  TempDir dir;
  int held = -1;
  const std::string source = kind.prepare(dir, held);
  RunSettings settings;
  settings.arguments = {source};
  settings.environment = kind.environment;
  settings.fileSizeLimit = kind.fileSizeLimit;
  ProgramResult r = runProgram(dir.path().string(), settings);
  if (held >= 0) ::close(held);

  EXPECT_EQ(r.status, 1) << r.output;
  const std::vector<std::string> rows = rowsOf(r.output);
  const std::string added = rowAfter(rows, kind.handlerRow);
  const std::string named = "  " + kind.file + ": ";
  ASSERT_EQ(added.rfind(named, 0), 0u) << r.output;
  const std::string words = added.substr(named.size());
  if (kind.startOnly) {
    EXPECT_FALSE(words.empty()) << r.output;
  } else {
    EXPECT_EQ(words, kind.reason) << r.output;
  }
  // One line on standard error, the same words.
  EXPECT_EQ(r.errors, "tle2orbel: " + kind.file + ": " + words + "\n");
}

// The cut document and the malformed one say what the reader found.
TEST(FailureReasonWords, DocumentsSayCutShortOrNotWellFormed) {
  for (const FailureKind& kind : failureKinds) {
    if (!kind.startOnly) continue;
    SCOPED_TRACE(kind.name);
    TempDir dir;
    int held = -1;
    ProgramResult r = runProgram(dir.path().string(), {kind.prepare(dir, held)});
    const bool cut = std::string(kind.name) == "CutXmlDocument";
    EXPECT_NE(r.errors.find(cut ? "cut short" : "not well-formed"), std::string::npos) << r.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureReasonTest, ::testing::ValuesIn(failureKinds),
                         [](const ::testing::TestParamInfo<FailureKind>& row) { return row.param.name; });

// Three names: each file's part of the transcript starts with a row naming
// it, and standard error names only the one that failed.
TEST(SeveralFiles, TheTranscriptNamesEachFileAndStandardErrorOnlyTheMissingOne) {
  TempDir dir;
  dir.write("a.tle", oneSet);
  dir.write("b.tle", oneSet + threeLines("SECOND", exampleLine1, exampleLine2));
  ProgramResult r = runProgram(dir.path().string(), {"a.tle", "missing.tle", "b.tle"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tle2orbel: missing.tle: no such file\n");
  const std::vector<std::string> rows = rowsOf(r.output);
  auto at = [&](const std::string& row, std::size_t from) {
    for (std::size_t i = from; i < rows.size(); ++i)
      if (rows[i] == row) return i;
    return rows.size();
  };
  const std::size_t a = at(" File a.tle", 0);
  const std::size_t missing = at(" File missing.tle", a);
  const std::size_t b = at(" File b.tle", missing);
  ASSERT_LT(b, rows.size()) << r.output;
  EXPECT_LT(at(message::running + " 1", a), missing) << r.output;
  EXPECT_LT(at(shown(message::result), a), missing) << r.output;
  EXPECT_EQ(rows[missing + 1], shown(message::notFound)) << r.output;
  EXPECT_EQ(rows[missing + 2], "  missing.tle: no such file") << r.output;
  EXPECT_LT(at(message::running + " 2", b), rows.size()) << r.output;
  EXPECT_LT(at(shown(message::result), b), rows.size()) << r.output;
  EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, 3);
}

// A run that converts everything writes nothing on standard error, and the
// transcript holds no reason row.
TEST(SeveralFiles, EverythingConvertedLeavesStandardErrorEmpty) {
  TempDir dir;
  dir.write("a.tle", oneSet);
  dir.write("b.tle", oneSet);
  ProgramResult r = runProgram(dir.path().string(), {"a.tle", "b.tle"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
}

// Ctrl-C (SIGINT) in the middle of a long conversion through a pipe: the
// final screen's last row says so with the blocks ORBEL.KEL holds.
TEST(StoppedRun, TheStoppedRowCountsTheBlocksInOrbelKel) {
  TempDir dir;
  const std::string kel = dir.file("ORBEL.KEL");
  const StoppedConversion run = runStoppedWhileConverting(dir.path().string(), {"big.tle"}, kel, "ORBEL.KEL");
  const ProgramResult& r = run.result;
  EXPECT_EQ(r.status, 128 + SIGINT);
  const BlockCount blocks = countBlocksInFile(kel);
  EXPECT_EQ(blocks.problem, "");
  ASSERT_GE(run.stoppedRowBlocks, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  EXPECT_EQ(run.stoppedRowBlocks, blocks.blocks);
  EXPECT_GT(blocks.blocks, 0);
}

}  // namespace
}  // namespace tle::testing
