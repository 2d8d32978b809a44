// Files shared with other programs: the lock of a file emptied with "O",
// and appending with "A" to whatever the file holds at the moment of each
// write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/file_table.h"
#include "support/raised_code.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using testing::raisedCode;
using testing::readAll;
using testing::TempDir;

// Another holder of the lock: a descriptor of its own, as another run has.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OtherHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  bool lockable() { return lock() && ::flock(fd_, LOCK_UN) == 0; }

 private:
  int fd_;
};

TEST(OutputLockTest, AFileLockedElsewhereIsRefusedUnchanged) {
  TempDir dir;
  const std::string path = dir.write("ORBEL.KEL", "blocks of another run\r\n");
  OtherHolder other(path);
  ASSERT_TRUE(other.lock());
  FileTable files;
  EXPECT_EQ(raisedCode([&] { files.openFile(2, path, "O"); }), 75);
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(readAll(path), "blocks of another run\r\n");
}

TEST(OutputLockTest, TheLockLastsAfterClosingUntilTheTableEnds) {
  TempDir dir;
  const std::string path = dir.write("ORBEL.KEL", "old");
  OtherHolder other(path);
  {
    FileTable files;
    files.openFile(2, path, "O");
    files.closeAllFiles();
    EXPECT_EQ(readAll(path), "");
    EXPECT_FALSE(other.lockable()) << "closing the file gave up the lock";

    // The table itself may empty and append to its own locked file.
    files.openFile(2, path, "A");
    files.writeText(2, "first");
    files.closeAllFiles();
    files.openFile(2, path, "O");
    files.writeText(2, "again");
    files.closeAllFiles();
    EXPECT_EQ(readAll(path), "again");

    // A second table is another run: refused, and the file is kept.
    FileTable second;
    EXPECT_EQ(raisedCode([&] { second.openFile(2, path, "O"); }), 75);
    EXPECT_EQ(readAll(path), "again");
  }
  EXPECT_TRUE(other.lockable()) << "the lock outlived its table";
}

TEST(OutputLockTest, AppendingFollowsTheEndOfAFileCutMeanwhile) {
  TempDir dir;
  const std::string path = dir.write("ORBEL.KEL", "0123456789");
  FileTable files;
  files.openFile(2, path, "A");
  files.writeText(2, "abc");
  std::filesystem::resize_file(path, 4);  // another program cuts the file
  files.writeText(2, "def");
  files.closeAllFiles();
  EXPECT_EQ(readAll(path), "0123def");  // no hole of NUL bytes where the old end was
}

TEST(OutputLockTest, AnAppendOnlyFileCanBeAppendedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file append-only needs root";
  TempDir dir;
  const std::string path = dir.write("sat.tle", "text");
  if (std::system(("chattr +a '" + path + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system has no append-only files";
  FileTable files;
  int failure = raisedCode([&] {
    files.openFile(1, path, "A");
    files.writeLineEnd(1);
  });
  files.closeAllFiles();
  std::system(("chattr -a '" + path + "'").c_str());
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(readAll(path), "text\r\n");
}

}  // namespace
}  // namespace tle
