// The open files of the platform floor, on the system the tests run on:
// the same contract on POSIX and on Windows.
#include "platform/file_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/failure_reason.h"
#include "support/temp_dir.h"
#include "trap/error_trap.h"

namespace tle::platform {
namespace {

using tle::testing::readAll;
using tle::testing::TempDir;

// Every byte value, the line ends and the end mark of text data among
// them: no text mode may take or add one.
std::string everyByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\r\n\n\r\x1a" + "after the end mark\r\n";
}

void writeAllOf(Handle h, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t n = writeSome(h, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string readToEnd(Handle h) {
  std::string bytes;
  char buffer[100];
  for (;;) {
    const std::int64_t n = readSome(h, buffer, sizeof buffer);
    if (n == readInterrupted) continue;
    EXPECT_GE(n, 0);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(FileHandleTest, BytesGoInAndComeOutAsTheyAre) {
  TempDir dir;
  const std::string path = dir.file("bytes.bin");
  const Handle out = openFile(path, Access::write, {.create = true});
  ASSERT_NE(out, noHandle);
  writeAllOf(out, everyByte());
  FileStatus st;
  ASSERT_TRUE(status(out, st));
  EXPECT_EQ(st.kind, FileKind::regular);
  EXPECT_EQ(st.size, everyByte().size());
  EXPECT_TRUE(closeHandle(out));
  EXPECT_EQ(readAll(path), everyByte());

  const Handle in = openFile(path, Access::read);
  ASSERT_NE(in, noHandle);
  EXPECT_EQ(readToEnd(in), everyByte());
  closeHandle(in);
}

// A read at an offset leaves the position where the reads stand: the
// reading goes on from there.
TEST(FileHandleTest, AReadAtAnOffsetLeavesThePosition) {
  TempDir dir;
  const std::string path = dir.write("lines.txt", "0123456789abcdef");
  const Handle h = openFile(path, Access::read);
  ASSERT_NE(h, noHandle);
  char first[4];
  ASSERT_EQ(readSome(h, first, sizeof first), 4);
  char at[3];
  ASSERT_EQ(readAt(h, at, sizeof at, 10), 3);
  EXPECT_EQ(std::string_view(at, 3), "abc");
  EXPECT_EQ(readAt(h, at, sizeof at, 100), 0);  // past the end
  EXPECT_EQ(readToEnd(h), "456789abcdef");
  closeHandle(h);
}

// Appending writes at the end of the file as it is at each write, also
// after another handle cut it; a cut keeps the appending handle's writes
// whole.
TEST(FileHandleTest, AppendingWritesAtTheEndAsItIsThen) {
  TempDir dir;
  const std::string path = dir.write("out.kel", "first block\r\n");
  const Handle append = openFile(path, Access::write, {.append = true});
  ASSERT_NE(append, noHandle);
  writeAllOf(append, "second\r\n");
  EXPECT_EQ(readAll(path), "first block\r\nsecond\r\n");
  ASSERT_TRUE(truncate(append, 5));  // the appending handle may cut too
  EXPECT_EQ(readAll(path), "first");
  const Handle other = openFile(path, Access::readWrite);
  ASSERT_TRUE(truncate(other, 2));
  closeHandle(other);
  writeAllOf(append, "!");
  EXPECT_EQ(readAll(path), "fi!");
  closeHandle(append);
}

TEST(FileHandleTest, ACreatingOpenEmptiesNothing) {
  TempDir dir;
  const std::string path = dir.write("kept.kel", "blocks");
  const Handle h = openFile(path, Access::write, {.create = true});
  ASSERT_NE(h, noHandle);
  closeHandle(h);
  EXPECT_EQ(readAll(path), "blocks");
}

TEST(FileHandleTest, FailuresSayWhyInTheProgramsTerms) {
  TempDir dir;
  EXPECT_EQ(openFile(dir.file("missing.tle"), Access::read), noHandle);
  EXPECT_EQ(failureReason(lastError()).code, code::fileNotFound);
  EXPECT_EQ(failureReason(lastError()).words, "no such file");

  // A folder opened to be written is refused as one.
  std::filesystem::create_directory(dir.file("ORBEL.KEL"));
  EXPECT_EQ(openFile(dir.file("ORBEL.KEL"), Access::write, {.create = true, .append = true}), noHandle);
  EXPECT_EQ(failureReason(lastError()).code, code::accessDenied);
  EXPECT_EQ(failureReason(lastError()).words, "is a folder");
  EXPECT_EQ(failureReason(folderError).words, "is a folder");
  EXPECT_EQ(failureReason(lockHeldError).words, "in use by another tle2orbel run");

  FileStatus st;
  EXPECT_FALSE(statusOf(dir.file("missing.tle"), st));
  ASSERT_TRUE(statusOf(dir.file("ORBEL.KEL"), st));
  EXPECT_EQ(st.kind, FileKind::folder);
  EXPECT_TRUE(isFolder(dir.file("ORBEL.KEL")));
  EXPECT_FALSE(isFolder(dir.file("missing.tle")));
}

// One file by any name and through any handle, another file another
// identity, and the identity follows the file when it is renamed.
TEST(FileHandleTest, AFileIsKnownByItsIdentityWhateverItsName) {
  TempDir dir;
  const std::string a = dir.write("a.tle", "a"), b = dir.write("b.tle", "b");
  const Handle first = openFile(a, Access::read), second = openFile(a, Access::write, {.append = true});
  const Handle other = openFile(b, Access::read);
  FileStatus one, two, three, byName;
  ASSERT_TRUE(status(first, one));
  ASSERT_TRUE(status(second, two));
  ASSERT_TRUE(status(other, three));
  ASSERT_TRUE(one.identityKnown && two.identityKnown && three.identityKnown);
  EXPECT_EQ(one.identity, two.identity);
  EXPECT_NE(one.identity, three.identity);
  std::filesystem::rename(a, dir.file("renamed.tle"));
  ASSERT_TRUE(statusOf(dir.file("renamed.tle"), byName));
  EXPECT_EQ(byName.identity, one.identity);
  for (Handle h : {first, second, other}) closeHandle(h);
}

// The lock of ORBEL.KEL refuses a second lock and nothing else: another
// handle reads and writes the file's bytes meanwhile. It lasts while a
// duplicate of the locking handle stays open.
TEST(FileHandleTest, TheLockRefusesASecondLockAndNothingElse) {
  TempDir dir;
  const std::string path = dir.write("ORBEL.KEL", "Satellite: ISS\r\n");
  const Handle held = openFile(path, Access::write, {.create = true, .append = true});
  ASSERT_NE(held, noHandle);
  ASSERT_EQ(lockExclusive(held), LockOutcome::locked);
  const Handle kept = duplicate(held);
  ASSERT_NE(kept, noHandle);
  closeHandle(held);

  const Handle second = openFile(path, Access::write, {.create = true, .append = true});
  ASSERT_NE(second, noHandle);
  EXPECT_EQ(lockExclusive(second), LockOutcome::heldByAnother);
  EXPECT_EQ(lastError(), lockHeldError);
  const Handle reader = openFile(path, Access::read);
  ASSERT_NE(reader, noHandle);
  EXPECT_EQ(readToEnd(reader), "Satellite: ISS\r\n");
  writeAllOf(second, "more\r\n");
  closeHandle(reader);

  closeHandle(kept);
  EXPECT_EQ(lockExclusive(second), LockOutcome::locked);
  unlock(second);
  closeHandle(second);
  EXPECT_EQ(readAll(path), "Satellite: ISS\r\nmore\r\n");
}

// A name in UTF-8 reaches the file system as the same characters.
TEST(FileHandleTest, NamesAreUtf8) {
  TempDir dir;
  const std::string name = "S\xC3\xA9ries \xE2\x9C\x93.tle";  // "Séries ✓.tle"
  const std::string path = dir.path().string() + "/" + name;  // the folder's name is plain ASCII
  const Handle h = openFile(path, Access::write, {.create = true});
  ASSERT_NE(h, noHandle);
  writeAllOf(h, "x");
  closeHandle(h);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(std::u8string(name.begin(), name.end()))));
  FileStatus st;
  EXPECT_TRUE(statusOf(path, st));
}

TEST(FileHandleTest, TheFolderOfAName) {
  EXPECT_EQ(folderOf("sat.tle"), "");
  EXPECT_EQ(folderOf("data/sat.tle"), "data");
  EXPECT_EQ(folderOf("/sat.tle"), "/");
  EXPECT_EQ(folderOf("a/b/sat.tle"), "a/b");
#ifdef _WIN32
  EXPECT_EQ(folderOf("data\\sat.tle"), "data");
  EXPECT_EQ(folderOf("C:\\sat.tle"), "C:\\");
  EXPECT_EQ(folderOf("C:sat.tle"), "C:");
#endif
}

// The handle of nothing is refused, not taken for another.
TEST(FileHandleTest, NoHandleIsNoFile) {
  FileStatus st;
  EXPECT_FALSE(status(noHandle, st));
  EXPECT_EQ(duplicate(noHandle), noHandle);
}

}  // namespace
}  // namespace tle::platform
