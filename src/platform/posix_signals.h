// What the POSIX twins of the floor share about signals; for
// src/platform only.
#pragma once

#include <signal.h>

namespace tle::platform {

// The signals that ask for a stop, for a wait that must not miss one
// (posix_input_wait.cpp).
sigset_t stopSignalSet() noexcept;

// The console's handlers of a suspend (SIGTSTP, SIGCONT), installed with
// the stop handlers (posix_console_device.cpp).
void installSuspendHandlers() noexcept;

inline void installHandler(int signal, void (*handler)(int), int flags) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

inline void setDefaultAction(int signal) noexcept { installHandler(signal, SIG_DFL, 0); }

// While it lives, a SIGPIPE does not end the program: the write that lost
// its reader fails with EPIPE, as any other failed write of a file does.
// For writes to files (a named pipe whose reader left); the screen's pipe
// losing its reader (| head) still ends the program with SIGPIPE (status
// 141), as a pipe's writer is expected to end. A SIGPIPE goes to the
// thread whose write lost its reader, so each thread has its own.
class QuietPipe {
 public:
  QuietPipe() noexcept;
  ~QuietPipe();
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;
};

}  // namespace tle::platform
