#include "platform/input_wait.h"
#include "platform/stop_requests.h"
#include "platform/win32_internal.h"

namespace tle::platform {

InputWait waitForInput(Handle handle, int timeoutMs) noexcept {
  if (stopRequested() != 0) return InputWait::stopped;
  const HANDLE h = win32::native(handle);
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    switch (win32::waitForPipe(h, timeoutMs)) {
      case win32::PipeWait::ready:
        return InputWait::ready;
      case win32::PipeWait::timedOut:
        return InputWait::timedOut;
      case win32::PipeWait::stopped:
        return InputWait::stopped;
    }
  }
  if (win32::isConsoleHandle(h)) {
    // The console's input is signalled while it holds a record of any
    // kind; the read that follows takes what it is.
    const HANDLE waits[2] = {win32::stopEvent(), h};
    const DWORD woken =
        WaitForMultipleObjects(2, waits, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    if (woken == WAIT_OBJECT_0) return InputWait::stopped;
    if (woken == WAIT_TIMEOUT) return InputWait::timedOut;
    return InputWait::ready;
  }
  return InputWait::ready;  // a file or a device: its read does not wait
}

}  // namespace tle::platform
