// Writing bytes to the screen's file descriptor: all of them.
#pragma once

#include <string_view>

namespace tle {

// Writes every byte to fd, writing again after a partial write and after
// an interruption (EINTR). A failed write drops the rest: writing to the
// screen does not fail. Async-signal-safe (only write(2)), so the signal
// handlers use it too.
void writeAll(int fd, std::string_view bytes);

}  // namespace tle
