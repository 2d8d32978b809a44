// Waiting until a handle has a byte to read, without missing a request to
// stop.
//
// A terminal or a pipe left non-blocking by an earlier program answers a
// read with "try again" when no byte is there yet: that is no end of the
// input. The keyboards wait here first, until a byte (or the real end, or
// a failure for the read to report) is there. A stop request
// (stop_requests.h) ends the wait at once, also when it came just before
// the wait began.
#pragma once

#include <cstdint>

#include "platform/file_handle.h"

namespace tle::platform {

enum class InputWait : std::uint8_t {
  ready,        // read now: a byte, the end of the input or a failure
  timedOut,     // nothing within the time
  stopped,      // a stop was requested
  interrupted,  // another signal came (a continue after a suspend): wait again
};

// timeoutMs < 0 waits without a limit.
InputWait waitForInput(Handle handle, int timeoutMs) noexcept;

}  // namespace tle::platform
