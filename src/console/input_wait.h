// Waiting for a key on a descriptor that may be non-blocking, without
// missing a request to stop.
//
// A terminal or a pipe left non-blocking by an earlier program answers a
// read with EAGAIN when no byte is there yet: that is no end of the input.
// The keyboards wait here first, until a byte (or the real end, or a
// failure for the read to report) is there. A signal that asks the program
// to stop (terminal_restore.h) ends the wait at once, also when it came
// just before the wait began.
#pragma once

namespace tle {

enum class InputWait {
  ready,        // read now: a byte, the end of the input or a failure
  timedOut,     // nothing within the time
  stopped,      // a signal asked the program to stop
  interrupted,  // another signal came (a continue after a stop): wait again
};

// timeoutMs < 0 waits without a limit.
InputWait waitForInput(int fd, int timeoutMs);

}  // namespace tle
