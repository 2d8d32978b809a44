// What the console floor asks of the system, where no console is.
#include "platform/console_device.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_handle.h"
#include "support/temp_dir.h"

namespace tle::platform {
namespace {

#ifdef _WIN32
constexpr const char* nullDevice = "NUL";
#else
constexpr const char* nullDevice = "/dev/null";
#endif

// Neither a file nor the null device is a console: a program whose output
// goes to either writes its transcript there, not a screen.
TEST(ConsoleDeviceTest, NeitherAFileNorTheNullDeviceIsAConsole) {
  tle::testing::TempDir dir;
  const Handle file = openFile(dir.write("f", "x"), Access::read);
  const Handle null = openFile(nullDevice, Access::write);
  ASSERT_NE(file, noHandle);
  ASSERT_NE(null, noHandle);
  EXPECT_FALSE(isConsole(file));
  EXPECT_FALSE(isConsole(null));
  int rows = 0, columns = 0;
  EXPECT_FALSE(consoleSize(file, rows, columns));
  EXPECT_FALSE(enterRawMode(file));
  EXPECT_FALSE(inRawMode());
  FileStatus st;
  ASSERT_TRUE(status(null, st));
  EXPECT_EQ(st.kind, FileKind::device);
  closeHandle(file);
  closeHandle(null);
}

// The exit sequence of an abrupt end goes where it was set, cut to its
// room of 63 bytes; an empty one writes nothing.
TEST(ConsoleDeviceTest, TheExitSequenceIsWrittenCutToItsRoom) {
  tle::testing::TempDir dir;
  const std::string path = dir.file("screen");
  const Handle screen = openFile(path, Access::write, {.create = true});
  ASSERT_NE(screen, noHandle);
  setExitSequence(screen, std::string(100, 'x'));
  restoreNow();
  setExitSequence(screen, {});
  restoreNow();
  closeHandle(screen);
  EXPECT_EQ(tle::testing::readAll(path), std::string(63, 'x'));
}

}  // namespace
}  // namespace tle::platform
