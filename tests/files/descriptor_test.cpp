#include "files/descriptor.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using platform::Handle;

bool isOpen(Handle handle) {
  platform::FileStatus st;
  return platform::status(handle, st);
}

class DescriptorTest : public ::testing::Test {
 protected:
  Handle openFile() { return platform::openFile(path_, platform::Access::read); }

  testing::TempDir dir_;
  std::string path_ = dir_.write("file", "bytes");
};

TEST_F(DescriptorTest, ClosesWhenItGoesUnlessReleased) {
  Handle closed = platform::noHandle;
  {
    Descriptor fd(openFile());
    ASSERT_TRUE(fd.valid());
    closed = fd.get();
  }
  EXPECT_FALSE(isOpen(closed));

  Handle kept = platform::noHandle;
  {
    Descriptor fd(openFile());
    kept = fd.release();
    EXPECT_FALSE(fd.valid());
  }
  EXPECT_TRUE(isOpen(kept));
  platform::closeHandle(kept);
}

TEST_F(DescriptorTest, AMoveHandsOverTheOneHandleAndClosesWhatItReplaces) {
  Descriptor first(openFile());
  const Handle moved = first.get();
  Descriptor second(std::move(first));
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
  EXPECT_EQ(second.get(), moved);

  Descriptor third(openFile());
  const Handle replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(isOpen(replaced));
  EXPECT_EQ(third.get(), moved);
  EXPECT_TRUE(isOpen(moved));
}

TEST_F(DescriptorTest, ClosingKeepsTheErrorOfTheFailureBeforeIt) {
  Descriptor fd(openFile());
  const platform::SystemError before = 28;  // any number will do
  platform::setLastError(before);
  fd.reset();
  EXPECT_EQ(platform::lastError(), before);
  EXPECT_FALSE(fd.valid());
}

}  // namespace
}  // namespace tle
