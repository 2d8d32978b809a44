/*
 * Drives a FileTable through opening, reading, writing, devices, closing and gathered writes, and
 * judges it by the codes it raises and by the bytes left on disk. A test opens a numbered slot,
 * makes its calls and then reads the file back with readAll, after a flush or closeAllFiles where
 * the bytes must have arrived. Most tests have a table and a temporary folder of their own. The
 * helper for the file-size limit changes state of the whole process, so it puts the limit and the
 * signal handler back before it returns.
 */
#include "files/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "read_fields.h"
#include "support/raised_code.h"
#include "support/temp_dir.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::readAll;
using testing::readFields;
using testing::TempDir;

using testing::raisedCode;

TEST(OpenFileTest, ModeLettersCountByTheirFirstLetterInAnyCase) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  for (const char* mode : {"I", "i", "Input", "input"}) {
    // A new table for each mode keeps number 1 free; opening a number already in use would raise
    // 55.
    FileTable files;
    files.openFile(1, path, mode);
    EXPECT_EQ(files.readField(1).str(), "X") << mode;
  }
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, ""); }), 54);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "X"); }), 54);
  // The code is 5 and not 54, so the letter R is accepted and the fourth argument is what is
  // refused, at 0 and at 32736.
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "R", 0); }), 5);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "R", 32736); }), 5);
}

TEST(OpenFileTest, FailuresRaiseTheirCodes) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  std::filesystem::create_directory(dir.file("folder"));
  // One table serves all the failures: each uses number 1, so a failed open that kept the number
  // would make the next one raise 55.
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("missing.tle"), "I"); }), 53);
  // A missing folder on the way to the file is told apart from a missing file, 76 against 53, and
  // it is 76 for appending too, where a missing file alone would be created.
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("no-folder/x.tle"), "I"); }), 76);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("no-folder/x.tle"), "A"); }), 76);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "", "I"); }), 64);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "I"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "A"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("folder"), "O"); }), 75);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "KYBD:", "I"); }), 57);  // no console attached
  // The lower-case name is still taken as a device. Taken as a file name, it would create a file
  // in the working directory instead of raising.
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "lpt1:", "O"); }), 57);
  EXPECT_EQ(raisedCode([&] { files.openFile(1, "COM1:", "I"); }), 57);
  files.openFile(1, path, "I");
  EXPECT_EQ(raisedCode([&] { files.openFile(1, path, "I"); }), 55);
  EXPECT_EQ(files.readField(1).str(), "X");  // the open slot is unchanged
}

// The descriptors this process holds, from the kernel's own list.
int openDescriptors() {
  int count = 0;
  // Walking the folder takes a descriptor of its own, which is counted too. It adds the same to
  // each call, so only differences between two counts mean anything.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(OpenFileTest, AFileThatFailsAfterItsOpenIsClosedAgain) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string name;
    const char* mode;
    int code;
  };
  // A folder opens for reading and is refused after; the first read of
  // /proc/self/mem fails (address 0 is never mapped).
  std::vector<Case> cases = {{dir.file("folder"), "I", 75}};
  if (std::filesystem::exists("/proc/self/mem")) cases.push_back({"/proc/self/mem", "I", 57});
  FileTable files;
  const int before = openDescriptors();
  for (const Case& c : cases) {
    // Three tries make a descriptor left open add up, to three above the count taken before.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(raisedCode([&] { files.openFile(1, c.name, c.mode); }), c.code) << c.name;
    EXPECT_EQ(openDescriptors(), before) << c.name;
    EXPECT_FALSE(files.isOpen(1)) << c.name;
  }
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
  // Number 1 has to be free again, or the next open would raise 55 for the number and not 53 for
  // the name.
  files.closeAllFiles();
  EXPECT_EQ(raisedCode([&] { files.openFile(1, dir.file("SAT.TLE"), "I"); }), 53);
  // The name itself is 240 + 4 = 244 bytes, within the 255 that Linux file systems commonly allow
  // for one name, so only the path as a whole is long.
  std::string longName = dir.file(std::string(240, 'n') + ".tle");
  files.openFile(2, longName, "O");  // longer than 255 bytes as a path: not cut
  files.writeText(2, "x");
  files.closeAllFiles();
  EXPECT_EQ(readAll(longName), "x");
}

// Appending follows what the file holds, line ends are CR LF, numbers
// have their sign's blank; after an end mark the appended bytes are never
// read back.
TEST(WriteTest, AppendFollowsTheFileAndLineEndsAreCrLf) {
  struct Case {
    const char* what;
    std::string before, after;
    std::vector<std::string> fieldsRead;
  };
  // Four blanks follow 999: one comes with the number, none from writeSpaces(2, 0) and three from
  // writeSpaces(2, 3). The number has no line end after it, so it is not among the fields read
  // back.
  for (const Case& c : {Case{"after a line", "old\r\n", "old\r\nnew\r\n 999    ", {"old", "new"}},
                        Case{"after an end mark", "A\r\n\x1A", "A\r\n\x1Anew\r\n 999    ", {"A"}}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.write("out", c.before);
    FileTable files;
    files.openFile(2, path, "A");
    files.writeText(2, "new");
    files.writeLineEnd(2);
    files.printNumberToFile(2, 999);
    files.writeSpaces(2, 0);
    files.writeSpaces(2, 3);
    files.closeAllFiles();
    EXPECT_EQ(readAll(path), c.after);
    EXPECT_EQ(readFields(path).fields, c.fieldsRead);
  }
}

TEST(WriteTest, OutputEmptiesTheFileAndAppendCreatesIt) {
  TempDir dir;
  std::string path = dir.write("out", "old\r\n");
  FileTable files;
  // Nothing is written before the close, so it is the opening itself that must empty the file.
  files.openFile(2, path, "o");
  files.closeAllFiles();
  EXPECT_EQ(readAll(path), "");
  files.openFile(2, dir.file("created"), "A");
  files.closeAllFiles();
  EXPECT_TRUE(std::filesystem::exists(dir.file("created")));
}

TEST(WriteTest, WrongDirectionsAndMissingFilesRaise54) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  FileTable files;
  // Number 1 is not open yet for these three calls; after the two opens below, the same code
  // answers calls that go against a slot's direction.
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 54);
  EXPECT_EQ(raisedCode([&] { files.atEndOfFile(1); }), 54);
  files.openFile(1, path, "I");
  files.openFile(2, dir.file("out"), "O");
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.writeLineEnd(1); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(2); }), 54);
  EXPECT_EQ(raisedCode([&] { files.atEndOfFile(2); }), 54);
  // Number 2 is open for output, so the direction is right and the count of 256 is what is
  // refused.
  EXPECT_EQ(raisedCode([&] { files.writeSpaces(2, 256); }), 5);
}

TEST(WriteTest, AFullDiskRaises61) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  FileTable files;
  // Linux fails every write to this device as if the disk were full. Nothing is gathered here, so
  // the code comes from the writing call itself, and again from the next one.
  files.openFile(2, "/dev/full", "A");
  EXPECT_EQ(raisedCode([&] { files.writeText(2, "x"); }), 61);
  EXPECT_EQ(raisedCode([&] { files.writeLineEnd(2); }), 61);
}

TEST(DeviceTest, NullDiscardsAndScreenWritesWithTheFitRule) {
  ScriptedKeyboard keys("typed,rest\r");
  NullDisplay display;
  Console console(keys, display);
  // The table is given the console's address, so the console is declared first and outlives it.
  FileTable files(&console);
  files.openFile(2, "null:", "O");
  files.writeText(2, "gone");
  files.writeLineEnd(2);
  files.openFile(3, "SCRN:", "O");
  files.writeText(3, "seen");
  // An 's' in the first cell also shows that "gone" did not reach the screen. Four characters from
  // column 1 leave the cursor at column 5.
  EXPECT_EQ(console.screen().cell(1, 1).character, 's');
  EXPECT_EQ(console.cursorColumnNow(), 5);
  EXPECT_EQ(raisedCode([&] { files.readField(3); }), 54);
  files.openFile(4, "KYBD:", "I");
  EXPECT_EQ(files.readField(4).str(), "typed");
  EXPECT_EQ(files.readField(4).str(), "rest");
  EXPECT_EQ(raisedCode([&] { files.writeText(4, "x"); }), 54);
  EXPECT_EQ(raisedCode([&] { files.readField(4); }), 62);  // no more keys
}

// readFieldsUnlessAtEnd, in batches of one to three fields, against
// atEndOfFile and then readFieldInto one field at a time, on every kind of
// slot: the same fields, the same end, the same code after the same fields,
// the same count of fields read.
TEST(ReadTest, ReadingUnlessAtTheEndAnswersAsTheTwoCalls) {
  TempDir dir;
  const std::string source = dir.write("source.tle",
                                       "A\r\n  B,C\r\n\r\nD\x1A"
                                       "hidden\r\n");
  const std::string other = dir.write("other.tle", "R1\r\nR2");
  const std::string clean = dir.write("clean.tle", "E1\r\n,E2\r\nE3\r\n");
  struct Row {
    const char* name;
    const char* mode;
  };
  for (int batch = 1; batch <= 3; ++batch) {
    for (Row r : {Row{source.c_str(), "I"}, Row{other.c_str(), "I"}, Row{clean.c_str(), "I"}, Row{other.c_str(), "B"},
                  Row{other.c_str(), "R"}, Row{"out.txt", "O"}, Row{"app.txt", "A"}, Row{"KYBD:", "I"},
                  Row{"NULL:", "O"}, Row{"SCRN:", "O"}, Row{nullptr, nullptr}}) {
      // Each way writes a transcript of its outcomes, counts and lines, and the two texts are
      // compared whole. With batches of three, the source file gives A, B and C in the first step;
      // the second step reads the empty field and then raises 62 at D, with a count of 1.
      std::string seen[2];
      for (int way = 0; way < 2; ++way) {
        // Reading uses up the keys, so each way gets its own keyboard, console and table.
        ScriptedKeyboard keys("K1\rK2\r");
        NullDisplay display;
        Console console(keys, display);
        FileTable files(&console);
        // A name with a leading slash is a file made above and one with a colon is a device. The
        // rest are output files, prefixed with the way's number so that the two ways do not share
        // one.
        const bool onDisk = r.name && r.name[0] != '/' && std::string(r.name).find(':') == std::string::npos;
        if (r.name) files.openFile(1, onDisk ? dir.file(std::to_string(way) + r.name) : std::string(r.name), r.mode);
        // The old text shows which places a call left alone, since all three lines go into the
        // transcript even when fewer were read.
        Text lines[3] = {"before 1", "before 2", "before 3"};
        Text* const places[3] = {&lines[0], &lines[1], &lines[2]};
        for (int step = 0; step < 4; ++step) {
          // Declared outside the try block because the count is still needed after a raise.
          int read = 0;
          std::string outcome = "read";
          try {
            if (way == 0) {
              files.readFieldsUnlessAtEnd(1, places, batch, read);
            } else {
              // The count goes up only after a read has returned, so a field that raises is not
              // counted.
              for (; read < batch && !files.atEndOfFile(1); ++read) files.readFieldInto(1, lines[read]);
            }
          } catch (const RaisedError& e) {
            outcome = "code " + std::to_string(e.code);
          }
          seen[way] += outcome + " " + std::to_string(read) + ":";
          for (const Text& line : lines) seen[way] += " " + line.str();
          seen[way] += "\n";
          if (read < batch) break;  // the end or a code
        }
      }
      EXPECT_EQ(seen[0], seen[1]) << (r.name ? r.name : "a number not open") << " " << (r.mode ? r.mode : "")
                                  << ", batches of " << batch;
    }
  }
}

TEST(CloseTest, CloseAllFilesFreesEveryNumber) {
  TempDir dir;
  std::string path = dir.write("f", "X\r\n");
  FileTable files;
  // Closing with nothing open must be harmless.
  files.closeAllFiles();
  files.openFile(1, path, "I");
  files.openFile(2, dir.file("out"), "O");
  files.closeAllFiles();
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(2));
  // This would raise 55 if number 1 were still taken.
  files.openFile(1, path, "I");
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
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the table can turn into a code.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // privileges.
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
    // Gathered bytes may meet the limit only here, so the flush belongs inside the try block.
    files.flush(2);
  } catch (const RaisedError& e) {
    code = e.code;
    // The small limit is still in force, so this flush cannot make the file longer than the limit
    // allows.
    files.flush(2);
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  // The limit holds for the whole process, so it is restored before this close and before later
  // tests write files.
  files.closeAllFiles();
  return {testing::readAll(path), code};
}

TEST(GatherTest, GatheredWritesLeaveExactlyThePieceByPieceBytes) {
  // A line is 6 + 20 + 3 + 2 = 31 bytes and the ten lines make 310. The limits therefore stop the
  // output before any byte, inside the first label, exactly at the end of a line, inside the
  // fourth line, and not at all.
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
  // The failure is on another number, which is not open; the text held for number 2 must survive
  // it.
  EXPECT_EQ(raisedCode([&] { files.writeText(1, "x"); }), 54);
  files.flush(2);
  EXPECT_EQ(testing::readAll(path), "before");
  // This time no flush follows, so closeAllFiles has to write the held text itself.
  files.gather(2);
  files.writeText(2, " closed");
  files.closeAllFiles();
  EXPECT_EQ(testing::readAll(path), "before closed");
}

}  // namespace
}  // namespace tle
