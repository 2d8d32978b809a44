// Stop requests in the Windows floor: a write that waits for room in a
// full pipe ends when Ctrl-C comes, as a POSIX write that waits does (on
// POSIX the end-to-end tests hold it with a signal and a stalled named
// pipe). The console's handler is called as the system calls it, on a
// thread of its own; the request stays for the rest of the process, which
// ctest runs for this test alone.
#ifdef _WIN32
#include "platform/stop_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "platform/file_handle.h"
#include "platform/win32_internal.h"

namespace tle::platform {
namespace {

TEST(StopRequestsTest, AWriteWaitingForRoomInAPipeEndsOnCtrlC) {
  installStopHandlers();
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
  const std::string bytes(1 << 20, 'x');
  std::int64_t result = 0;
  const HANDLE written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread writer([&] {
    result = writeSome(win32::handleOf(writeEnd), bytes.data(), bytes.size());
    SetEvent(written);
  });
  // The write is under way once its first bytes are in the pipe; the
  // reader never reads, so it waits for room.
  DWORD available = 0;
  while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available == 0) Sleep(1);
  ASSERT_GT(available, 0u);

  std::thread handler([] { win32::onControlEvent(CTRL_C_EVENT); });
  handler.join();
  // A write the stop left waiting would wait for ever: the reader's end
  // closed then makes it fail, and the test with it.
  if (WaitForSingleObject(written, 10000) != WAIT_OBJECT_0) CloseHandle(std::exchange(readEnd, nullptr));
  writer.join();
  EXPECT_EQ(result, writeStopped);
  EXPECT_EQ(stopRequested(), 2);
  if (readEnd != nullptr) CloseHandle(readEnd);
  CloseHandle(writeEnd);
  CloseHandle(written);
}

}  // namespace
}  // namespace tle::platform
#endif
