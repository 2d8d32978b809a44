// Requests to stop, and the program's last work on an abrupt end.
//
// A stop is asked for from outside the program: on POSIX by the signals
// SIGINT (Ctrl-C), SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
// SIGVTALRM, SIGPROF and SIGXCPU (a CPU-time limit); on Windows by Ctrl-C,
// Ctrl-Break and the console being closed. The handler only records the
// request. The program sees it one way, here:
//   - every wait of the floor ends at once with `stopped` (a read of a
//     pipe, a write waiting for room in one, a wait for a key:
//     file_handle.h, input_wait.h, console_device.h), also when the
//     request came just before the wait;
//   - the conversion asks stopRequested() at each block boundary;
// and then ends through its normal way out (whole blocks in the files, the
// final screen shown, the terminal given back), where
// endByRequestedSignal ends it with the status of the request: 128 + the
// signal's number (130 for Ctrl-C). A second request of the same kind
// while it is ending ends it at once.
//
// Other abrupt ends: on POSIX SIGPIPE and SIGABRT, and the faults SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and SIGXFSZ; on Windows an
// unhandled exception. The handler does the program's last work
// (setLastWork: the whole blocks kept for ORBEL.KEL), gives the terminal
// back (console_device.h, restoreNow) and ends the program as the signal
// would have, so the status still tells it. A signal that was ignored
// when the program started stays ignored (nohup).
//
// The handlers do only async-signal-safe work. This is program-wide state
// by nature: a signal handler can reach nothing else.
#pragma once

namespace tle::platform {

// Installs the handlers described above (once; later calls do nothing),
// with the console's own (a suspend by Ctrl-Z: console_device.h).
void installStopHandlers();

// The signal that asked the program to stop, or 0. On Windows: SIGINT
// (2) for Ctrl-C, 21 (the C runtime's SIGBREAK) for Ctrl-Break, SIGHUP
// (1) for a closed console, SIGTERM (15) for a shutdown.
int stopRequested() noexcept;

// When a stop was requested: gives the terminal back and ends the program
// with the request's status (128 + its number). Returns only when none
// was.
void endByRequestedSignal();

// The work the handler of an abrupt end does first, before the terminal
// is given back: it must be async-signal-safe (files/held_blocks.h).
// Installs the handlers of the abrupt ends, if they are not there yet.
void setLastWork(void (*work)() noexcept);

// A file that grows past the size limit of the process is a failed write
// (EFBIG, after a short one up to the limit), not the program's end
// (SIGXFSZ ignored). Nothing on Windows.
void ignoreFileSizeLimit() noexcept;

// While it lives, no handler of a signal runs on this thread: the signals
// that came meanwhile are delivered when it ends. On Windows, where a
// request is handled on a thread of its own, it holds that thread back
// from the last work instead.
class SignalsHeld {
 public:
  SignalsHeld() noexcept;
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  alignas(8) unsigned char saved_[128];  // the signal mask before it
};

}  // namespace tle::platform
