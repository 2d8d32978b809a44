/*
 * Tests who owns a file descriptor held by a Descriptor: it is closed on destruction or when
 * another is moved over it, and survives release and move. The raw number, saved beforehand, shows
 * afterwards whether the kernel still has it open.
 */
#include "files/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tle {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(DescriptorTest, ClosesWhenItGoesUnlessReleased) {
  int closed = -1;
  {
    Descriptor fd(openNull());
    ASSERT_TRUE(fd.valid());
    closed = fd.get();
  }
  // Nothing may open a descriptor between the close and this check: the kernel gives out the
  // lowest free number, so the old one would look open again.
  EXPECT_FALSE(isOpen(closed));

  int kept = -1;
  {
    Descriptor fd(openNull());
    kept = fd.release();
    EXPECT_FALSE(fd.valid());
  }
  EXPECT_TRUE(isOpen(kept));
  ::close(kept);
}

TEST(DescriptorTest, AMoveHandsOverTheOneDescriptorAndClosesWhatItReplaces) {
  Descriptor first(openNull());
  const int moved = first.get();
  Descriptor second(std::move(first));
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
  EXPECT_EQ(second.get(), moved);

  Descriptor third(openNull());
  const int replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(isOpen(replaced));
  EXPECT_EQ(third.get(), moved);
  EXPECT_TRUE(isOpen(moved));
}

TEST(DescriptorTest, ClosingKeepsTheErrnoOfTheFailureBeforeIt) {
  Descriptor fd(openNull());
  errno = ENOSPC;
  fd.reset();
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(fd.valid());
}

}  // namespace
}  // namespace tle
