#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/input_wait.h"
#include "platform/posix_signals.h"
#include "platform/stop_requests.h"

namespace tle::platform {

InputWait waitForInput(Handle handle, int timeoutMs) noexcept {
  // The stop signals are held back from the look at the request until the
  // wait itself lets them in, so that none arrives unseen in between.
  sigset_t stops = stopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  InputWait result = InputWait::ready;
  if (stopRequested() != 0) {
    result = InputWait::stopped;
  } else {
    pollfd readable{static_cast<int>(handle), POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    const int n = ppoll(&readable, 1, timeoutMs < 0 ? nullptr : &limit, &before);
    if (n == 0) {
      result = InputWait::timedOut;
    } else if (n < 0 && errno == EINTR) {
      result = stopRequested() != 0 ? InputWait::stopped : InputWait::interrupted;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

}  // namespace tle::platform
