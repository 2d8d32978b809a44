// Writing bytes to the screen's file descriptor: all of them.
#pragma once

#include <string_view>

namespace tle {

// Writes every byte to fd, writing again after a partial write and after
// an interruption (EINTR), and waiting for room (poll) while a
// non-blocking descriptor is full (EAGAIN): nothing shown is dropped for a
// slow reader. roomWaitMs bounds each wait for room (-1: no bound); when
// a bounded wait finds none, the rest is dropped. A failed write drops the
// rest: writing to the screen does not fail. Async-signal-safe (only
// write(2) and poll(2)), so the signal handlers use it too, with a bound.
void writeAll(int fd, std::string_view bytes, int roomWaitMs = -1);

}  // namespace tle
