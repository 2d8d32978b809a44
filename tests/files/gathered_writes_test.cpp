// Blocks gathered and written many at a time: the file's bytes, the code
// raised and the count of whole blocks written are those of one write
// request per block, at every file-size limit; a file that is not a
// regular file still gets one request per block; a signal that ends the
// program writes the whole blocks gathered and nothing of an unfinished one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "files/file_table.h"
#include "files/held_blocks.h"
#include "platform/stop_requests.h"
#include "support/temp_dir.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::readAll;
using testing::TempDir;

// Blocks of different lengths, each written in pieces as the block writer
// writes them: a label, blanks, a number, a line end.
const std::vector<int> blockLines = {3, 1, 5, 2, 4, 1, 3};

void writeBlockOf(FileTable& files, int lines, int seed) {
  for (int i = 0; i < lines; ++i) {
    files.writeText(2, "Label:");
    files.writeSpaces(2, 3 + (seed + i) % 20);
    files.printNumberToFile(2, seed * 10 + i);
    files.writeLineEnd(2);
  }
}

// The bytes of blocks (lines, seed) written straight, without gathering.
std::string writtenStraight(const std::vector<std::pair<int, int>>& blocks) {
  TempDir dir;
  FileTable files;
  files.openFile(2, dir.file("out"), "O");
  for (auto [lines, seed] : blocks) writeBlockOf(files, lines, seed);
  files.closeAllFiles();
  return readAll(dir.file("out"));
}

struct Written {
  std::string bytes;
  int code = 0;
  std::uint64_t blocks = 0;
  friend bool operator==(const Written&, const Written&) = default;
};

// Writes the blocks, then half a block, gathering up to gatherLimit bytes,
// under a file-size limit; the pieces of the unfinished block go out with
// the flush after a failure or at the end.
Written writeBlocksUnder(std::size_t gatherLimit, rlim_t limit) {
  TempDir dir;
  const std::string path = dir.file("out");
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = limit;
  FileTable files(nullptr, gatherLimit);
  files.openFile(2, path, "O");
  Written written;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    files.gather(2);
    for (std::size_t b = 0; b < blockLines.size(); ++b) {
      writeBlockOf(files, blockLines[b], static_cast<int>(b));
      files.endBlock(2);
    }
    writeBlockOf(files, 1, 99);
    files.flush(2);
  } catch (const RaisedError& e) {
    written.code = e.code;
    try {
      files.flush(2);
    } catch (const RaisedError& again) {
      written.code = again.code;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  written.blocks = files.blocksWritten(2);
  files.closeAllFiles();
  written.bytes = readAll(path);
  return written;
}

TEST(GatheredBlocksTest, EveryFileSizeLimitLeavesTheBytesOfAWritePerBlock) {
  const Written whole = writeBlocksUnder(0, RLIM_INFINITY);
  ASSERT_EQ(whole.code, 0);
  ASSERT_EQ(whole.blocks, blockLines.size());
  for (rlim_t limit = 0; limit <= whole.bytes.size(); ++limit) {
    const Written once = writeBlocksUnder(0, limit);
    EXPECT_TRUE(once.bytes == whole.bytes.substr(0, limit)) << limit;
    EXPECT_EQ(once.code, limit < whole.bytes.size() ? 61 : 0) << limit;
    for (std::size_t gatherLimit : {std::size_t{1}, std::size_t{100}, FileTable::manyBlocks}) {
      EXPECT_EQ(writeBlocksUnder(gatherLimit, limit), once) << "limit " << limit << ", gathering " << gatherLimit;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(GatheredBlocksTest, APipeGetsEveryBlockAsItEnds) {
  TempDir dir;
  const std::string path = dir.file("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FileTable files;
  files.openFile(2, path, "A");
  files.gather(2);
  writeBlockOf(files, 2, 1);
  char bytes[4096];
  EXPECT_LT(::read(reader, bytes, sizeof bytes), 0) << "a block half written went out";
  files.endBlock(2);
  const ssize_t got = ::read(reader, bytes, sizeof bytes);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)).substr(0, 6), "Label:");
  EXPECT_EQ(files.blocksWritten(2), 1u);
  files.closeAllFiles();
  ::close(reader);
}

TEST(GatheredBlocksTest, TheHeldBlocksAreTheWholeOnesAndAreWrittenOnce) {
  TempDir dir;
  const std::string path = dir.file("out");
  FileTable files;
  files.openFile(2, path, "O");
  files.gather(2);
  writeBlockOf(files, 2, 1);
  files.endBlock(2);
  writeBlockOf(files, 3, 2);
  files.endBlock(2);
  writeBlockOf(files, 1, 3);  // unfinished
  EXPECT_EQ(readAll(path), "");

  writeHeldBlocks();
  const std::string held = readAll(path);
  EXPECT_EQ(held, writtenStraight({{2, 1}, {3, 2}}));
  writeHeldBlocks();
  EXPECT_EQ(readAll(path), held) << "written twice";

  // Once the table has written them itself, nothing is held.
  TempDir other;
  FileTable second;
  second.openFile(2, other.file("out"), "O");
  second.gather(2);
  writeBlockOf(second, 2, 1);
  second.endBlock(2);
  second.flush(2);
  const std::string flushed = readAll(other.file("out"));
  writeHeldBlocks();
  EXPECT_EQ(readAll(other.file("out")), flushed);
}

TEST(GatheredBlocksTest, ASignalThatEndsTheProgramKeepsTheWholeBlocksGathered) {
  TempDir dir;
  const std::string path = dir.file("out");
  pid_t child = ::fork();
  if (child == 0) {
    platform::setLastWork(writeHeldBlocks);
    FileTable files;
    files.openFile(2, path, "O");
    files.gather(2);
    for (int b = 0; b < 3; ++b) {
      writeBlockOf(files, 2, b);
      files.endBlock(2);
    }
    writeBlockOf(files, 1, 9);  // unfinished when the signal comes
    ::raise(SIGTERM);           // a request to stop: the program would stop at the next block boundary
    ::raise(SIGTERM);           // a second one: the end at once
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  EXPECT_EQ(readAll(path), writtenStraight({{2, 0}, {2, 1}, {2, 2}}));
}

}  // namespace
}  // namespace tle
