#include "files/file_table.h"

#include <gtest/gtest.h>

#include "support/raised_code.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "trap/error_trap.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using testing::TempDir;
using testing::readAll;

using testing::raisedCode;

// What reading a file field by field gives: the fields in order, then how
// the reading ended (0: atEndOfFile turned true; otherwise the code raised).
struct ReadOutcome {
  std::vector<std::string> fields;
  int endCode = 0;
};

ReadOutcome readFields(const std::string& path) {
  FileTable files;
  files.openFile(1, path, "I");
  ReadOutcome out;
  try {
    while (!files.atEndOfFile(1) && out.fields.size() < 100000) out.fields.push_back(files.readField(1).str());
  } catch (const RaisedError& e) {
    out.endCode = e.code;
  }
  return out;
}

struct ReaderCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
  int endCode;
};

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, DeliversTheFieldsOfTheFile) {
  const ReaderCase& c = GetParam();
  TempDir dir;
  ReadOutcome out = readFields(dir.write("source.tle", c.bytes));
  EXPECT_EQ(out.fields, c.fields) << c.what;
  EXPECT_EQ(out.endCode, c.endCode) << c.what;
}

const std::string line300(300, 'X');

INSTANTIATE_TEST_SUITE_P(
    ByteSequences, ReaderTest,
    ::testing::Values(
        ReaderCase{"CR LF lines", "ISS\r\n1 25544U\r\n", {"ISS", "1 25544U"}, 0},
        ReaderCase{"bare LF lines", "ISS\n1 25544U\n", {"ISS", "1 25544U"}, 0},
        ReaderCase{"bare CR lines", "ISS\r1 25544U\r", {"ISS", "1 25544U"}, 0},
        ReaderCase{"empty CR LF line is an empty field", "A\r\n\r\nB\r\n", {"A", "", "B"}, 0},
        ReaderCase{"empty LF lines vanish", "A\n\nB\n", {"A", "B"}, 0},
        ReaderCase{"LF CR counts as one line end", "A\n\rB\n", {"A", "B"}, 0},
        ReaderCase{"text ending in an empty CR LF line", "A\r\n\r\n", {"A", ""}, 0},
        ReaderCase{"leading blanks go, trailing stay", "   ABC  \r\n", {"ABC  "}, 0},
        ReaderCase{"a leading TAB stays", "\tABC\r\n", {"\tABC"}, 0},
        ReaderCase{"comma splits a line", "SL-16 R/B, DEB\r\n", {"SL-16 R/B", "DEB"}, 0},
        ReaderCase{"quotes hold commas and line ends", "\"SL-16 R/B, DEB\"\r\nX\r\n", {"SL-16 R/B, DEB", "X"}, 0},
        ReaderCase{"quote then blanks, TABs and a comma", "\"A\" \t,B\r\n", {"A", "B"}, 0},
        ReaderCase{"quote then other text", "\"A\"B\r\n", {"A", "B"}, 0},
        ReaderCase{"quoted CR LF inside", "\"A\r\nB\"\r\n", {"A\r\nB"}, 0},
        ReaderCase{"unclosed quote reaches the end", "\"ABC\r\n", {}, 62},
        ReaderCase{"300-byte line: 255 then 45", line300 + "\r\n", {line300.substr(0, 255), line300.substr(255)}, 0},
        ReaderCase{"^Z inside a line", "ISS\r\n1 255\x1A" "44\r\n", {"ISS"}, 62},
        ReaderCase{"^Z right after a line end", "ISS\r\n\x1A" "1 25544\r\n", {"ISS"}, 0},
        ReaderCase{"last line without a line end", "ISS\r\n1 25544", {"ISS"}, 62},
        ReaderCase{"empty file", "", {}, 0},
        ReaderCase{"only blanks", "    ", {}, 62},
        ReaderCase{"only commas", ",,,", {"", "", ""}, 0},
        ReaderCase{"exactly 128 bytes ending in CR LF", std::string(126, 'A') + "\r\n", {std::string(126, 'A').substr(0, 255)}, 0}));

TEST(ReaderTest, AFileOfExactly128BytesEndsAfterItsLastField) {
  TempDir dir;
  std::string bytes = std::string(60, 'A') + "\r\n" + std::string(64, 'B') + "\r\n";
  ASSERT_EQ(bytes.size(), 128u);
  FileTable files;
  files.openFile(1, dir.write("f", bytes), "I");
  EXPECT_EQ(files.readField(1).str(), std::string(60, 'A'));
  EXPECT_FALSE(files.atEndOfFile(1));
  EXPECT_EQ(files.readField(1).str(), std::string(64, 'B'));
  EXPECT_TRUE(files.atEndOfFile(1));
}

TEST(ReaderTest, TheEndMarkIsMetAgainByEveryLaterRead) {
  TempDir dir;
  FileTable files;
  files.openFile(1, dir.write("f", "AB\x1A"), "I");
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 62);
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 62);
  EXPECT_TRUE(files.atEndOfFile(1));
}

TEST(ReaderTest, FieldsAcrossManyBlocks) {
  TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 500; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + (i % 2 ? "\r\n" : "\n");
  }
  ReadOutcome out = readFields(dir.write("f", bytes));
  EXPECT_EQ(out.fields, expected);
  EXPECT_EQ(out.endCode, 0);
}

TEST(OpenFileTest, ModeLettersCountByTheirFirstLetterInAnyCase) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  for (const char* mode : {"I", "i", "Input", "input"}) {
    FileTable files;
    files.openFile(1, path, mode);
    EXPECT_EQ(files.readField(1).str(), "X") << mode;
  }
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, ""); }), 54);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "X"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "R", 0); }), 5);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "R", 32736); }), 5);
}

TEST(OpenFileTest, FailuresRaiseTheirCodes) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  std::filesystem::create_directory(dir.file("folder"));
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("missing.tle"), "I"); }), 53);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("no-folder/x.tle"), "I"); }), 76);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("no-folder/x.tle"), "A"); }), 76);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "", "I"); }), 64);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "I"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "A"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "O"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "KYBD:", "I"); }), 57);  // no console attached
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "lpt1:", "O"); }), 57);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "COM1:", "I"); }), 57);
  files.openFile(1, path, "I");
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "I"); }), 55);
  EXPECT_EQ(files.readField(1).str(), "X");  // the open slot is unchanged
}

TEST(OpenFileTest, AReadOnlyFileRefusesAppending) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  ::chmod(path.c_str(), 0444);
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "A"); }), 75);
}

TEST(OpenFileTest, NamesReachTheFileSystemAsTyped) {
  TempDir dir;
  std::string lower = dir.write("sat.tle", "lower\r\n");
  FileTable files;
  files.openFile(1, lower, "I");
  EXPECT_EQ(files.readField(1).str(), "lower");
  files.closeAllFiles();
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("SAT.TLE"), "I"); }), 53);
  std::string longName = dir.file(std::string(240, 'n') + ".tle");
  files.openFile(2, longName, "O");  // longer than 255 bytes as a path: not cut
  files.writeText(2, "x");
  files.closeAllFiles();
  EXPECT_EQ(readAll(longName), "x");
}

TEST(WriteTest, OutputEmptiesAppendFollowsAndLineEndsAreCrLf) {
  TempDir dir;
  std::string path = dir.write("out", "old\r\n");
  FileTable files;
  files.openFile(2, path, "A");
  files.writeText(2, "new");
  files.writeLineEnd(2);
  files.printNumberToFile(2, 999);
  files.writeSpaces(2, 0);
  files.writeSpaces(2, 3);
  files.closeAllFiles();
  EXPECT_EQ(readAll(path), "old\r\nnew\r\n 999    ");
  files.openFile(2, path, "o");
  files.closeAllFiles();
  EXPECT_EQ(readAll(path), "");
  files.openFile(2, dir.file("created"), "A");
  files.closeAllFiles();
  EXPECT_TRUE(std::filesystem::exists(dir.file("created")));
}

TEST(WriteTest, AppendAfterAnEndMarkIsNeverReadBack) {
  TempDir dir;
  std::string path = dir.write("f", "A\r\n\x1A");
  FileTable files;
  files.openFile(1, path, "A");
  files.writeText(1, "B");
  files.writeLineEnd(1);
  files.closeAllFiles();
  EXPECT_EQ(readAll(path), "A\r\n\x1A" "B\r\n");
  EXPECT_EQ(readFields(path).fields, std::vector<std::string>{"A"});
}

TEST(WriteTest, WrongDirectionsAndMissingFilesRaise54) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 54);
  EXPECT_EQ(raisedCode([&] { files.atEndOfFile(1); }), 54);
  files.openFile(1, path, "I");
  files.openFile(2, dir.file("out"), "O");
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.writeLineEnd(1); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(2); }), 54);
  EXPECT_EQ(raisedCode([&] { files.atEndOfFile(2); }), 54);
  EXPECT_EQ(raisedCode([&] { files.writeSpaces(2, 256); }), 5);
}

TEST(WriteTest, AFullDiskRaises61) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  FileTable files;
  files.openFile(2, "/dev/full", "A");
  EXPECT_EQ(raisedCode([&] { files.writeText(2, "x"); }), 61);
  EXPECT_EQ(raisedCode([&] { files.writeLineEnd(2); }), 61);
}

TEST(DeviceTest, NullDiscardsAndScreenWritesWithTheFitRule) {
  ScriptedKeyboard keys("typed,rest\r");
  NullDisplay display;
  Console console(keys, display);
  FileTable files(&console);
  files.openFile(2, "null:", "O");
  files.writeText(2, "gone");
  files.writeLineEnd(2);
  files.openFile(3, "SCRN:", "O");
  files.writeText(3, "seen");
  EXPECT_EQ(console.screen().cell(1, 1).character, 's');
  EXPECT_EQ(console.cursorColumnNow(), 5);
  EXPECT_EQ(raisedCode([&] { files.readField(3); }), 54);
  files.openFile(4, "KYBD:", "I");
  EXPECT_EQ(files.readField(4).str(), "typed");
  EXPECT_EQ(files.readField(4).str(), "rest");
  EXPECT_EQ(raisedCode([&] { files.writeText(4, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(4); }), 62);  // no more keys
}

TEST(CloseTest, CloseAllFilesFreesEveryNumber) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  FileTable files;
  files.closeAllFiles();
  files.openFile(1, path, "I");
  files.openFile(2, dir.file("out"), "O");
  files.closeAllFiles();
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(2));
  files.openFile(1, path, "I");
}

TEST(ErrnoTest, FailureKindsMapToCodes) {
  struct Row { int err; int code; };
  for (Row r : {Row{EMFILE, 67}, Row{ENFILE, 67}, Row{EACCES, 75}, Row{EISDIR, 75}, Row{ENOSPC, 61},
                Row{EFBIG, 61}, Row{ENOMEM, 7}, Row{EXDEV, 74}, Row{EROFS, 70}, Row{ENOTDIR, 76},
                Row{EIO, 57}, Row{EBADF, 51}}) {
    EXPECT_EQ(errorCodeFor(r.err), r.code) << r.err;
  }
}

}  // namespace
}  // namespace tle

namespace tle {
namespace {

// Writes the same pieces piece by piece or gathered, under a file-size
// limit of `limit` bytes; returns the file's bytes and the code raised.
std::pair<std::string, int> writeUnderLimit(bool gathered, rlim_t limit) {
  testing::TempDir dir;
  std::string path = dir.file("out");
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = limit;
  FileTable files;
  files.openFile(2, path, "O");
  int code = 0;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    if (gathered) files.gather(2);
    for (int i = 0; i < 10; ++i) {
      files.writeText(2, "Label:");
      files.writeSpaces(2, 20);
      files.printNumberToFile(2, i);
      files.writeLineEnd(2);
    }
    files.flush(2);
  } catch (const RaisedError& e) {
    code = e.code;
    files.flush(2);
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  files.closeAllFiles();
  return {testing::readAll(path), code};
}

TEST(GatherTest, GatheredWritesLeaveExactlyThePieceByPieceBytes) {
  for (rlim_t limit : {rlim_t{0}, rlim_t{5}, rlim_t{31}, rlim_t{100}, rlim_t{10000}}) {
    auto pieces = writeUnderLimit(false, limit);
    auto gathered = writeUnderLimit(true, limit);
    EXPECT_EQ(gathered.first, pieces.first) << limit;
    EXPECT_EQ(gathered.second, pieces.second) << limit;
    EXPECT_EQ(pieces.second, limit < 10000 ? 61 : 0) << limit;
  }
}

TEST(GatherTest, AFailureAfterGatheringStillWritesWhatCameBefore) {
  testing::TempDir dir;
  std::string path = dir.file("out");
  FileTable files;
  files.openFile(2, path, "O");
  files.gather(2);
  files.writeText(2, "before");
  EXPECT_EQ(testing::readAll(path), "");  // held back until the flush
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  files.flush(2);
  EXPECT_EQ(testing::readAll(path), "before");
  files.gather(2);
  files.writeText(2, " closed");
  files.closeAllFiles();
  EXPECT_EQ(testing::readAll(path), "before closed");
}

}  // namespace
}  // namespace tle
