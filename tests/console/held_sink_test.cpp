// The hold of a transcript beside a live screen: nothing reaches the output
// before release, then everything, in order, whatever the pieces; beyond
// the room in memory the bytes wait in a temporary file, so the hold stays
// small; where no temporary file can be made, the bytes go out whole and
// in order all the same, no longer held back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/display.h"

namespace tle {
namespace {

// Bytes of every value, in pieces of many sizes, one of them larger than
// the room in memory.
std::string piecesInto(OutputSink& sink) {
  std::string all;
  const std::size_t sizes[] = {1, 80, 4096, 65535, 65536, 65537, 3 * HeldSink::memoryHold, 7, 0, 1000};
  unsigned char next = 0;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t size : sizes) {
      std::string piece(size, '\0');
      for (char& c : piece) c = static_cast<char>(next++);
      all += piece;
      sink.write(piece);
    }
  }
  return all;
}

TEST(HeldSinkTest, NothingBeforeReleaseThenEverythingInOrderFromAFileBehindTheMemory) {
  StringSink out;
  HeldSink held(out);
  const std::string written = piecesInto(held);
  EXPECT_EQ(out.text.size(), 0u) << "bytes went out before the release";
  EXPECT_GE(held.bytesInFile(), written.size() - HeldSink::memoryHold);  // memory holds a bounded part
  held.release();
  EXPECT_TRUE(out.text == written);
  held.write("after");  // from now on straight through
  EXPECT_EQ(out.text.substr(written.size()), "after");
  held.release();  // idempotent
  EXPECT_EQ(out.text.size(), written.size() + 5);
}

#ifndef _WIN32
// TMPDIR names the folder of temporary files on POSIX (Windows takes TMP).
TEST(HeldSinkTest, WithoutATemporaryFileTheBytesGoOutWholeAndInOrder) {
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  ::setenv("TMPDIR", "/nonexistent/folder/for/the/test", 1);
  StringSink out;
  std::string written;
  {
    HeldSink held(out);
    written = piecesInto(held);
    EXPECT_EQ(held.bytesInFile(), 0u);
    held.release();
  }
  if (before) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_TRUE(out.text == written);
}
#endif

}  // namespace
}  // namespace tle
