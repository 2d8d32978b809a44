// Stop requests and abrupt ends on POSIX: signal handlers that record, or
// do the last work and end the program as the signal would.
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/console_device.h"
#include "platform/posix_signals.h"
#include "platform/stop_requests.h"

namespace tle::platform {

namespace {

// A QuietPipe lives on this thread (posix_signals.h).
thread_local volatile sig_atomic_t quietPipe = 0;

struct State {
  volatile sig_atomic_t stopSignal = 0;  // the signal that asked for a stop, or 0
  void (*lastWork)() noexcept = nullptr;
  bool endingInstalled = false;
  bool installed = false;
};

State state;

// Signals that ask the program to stop: recorded, acted on by the program.
constexpr int stopSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGALRM,
                               SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
// Signals that end the program at once, after its last work.
constexpr int endingSignals[] = {SIGPIPE, SIGABRT};
// Faults: the terminal is given back after the last work, which writes
// only bytes that were complete before the fault.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXFSZ};

void onEndingSignal(int signal) {
  if (signal == SIGPIPE && quietPipe != 0) return;  // the write fails with EPIPE instead
  const int savedErrno = errno;
  if (state.lastWork != nullptr) state.lastWork();
  restoreNow();
  setDefaultAction(signal);
  errno = savedErrno;
  raise(signal);  // delivered with the default action once the handler returns
}

void onFault(int signal) {
  const int savedErrno = errno;
  if (state.lastWork != nullptr) state.lastWork();
  errno = savedErrno;
  restoreNow();
  setDefaultAction(signal);
  raise(signal);  // delivered with the default action once the handler returns
}

// The first stop signal is recorded; a second of the same kind ends the
// program at once, as an ending signal does.
void onStopRequest(int signal) {
  if (state.stopSignal == signal) {
    onEndingSignal(signal);
    return;
  }
  if (state.stopSignal == 0) state.stopSignal = signal;
}

void installEndingHandlers() {
  if (state.endingInstalled) return;
  state.endingInstalled = true;
  // A signal ignored when we started (nohup) stays ignored. No SA_RESTART:
  // a wait for a key returns to look at the stop request.
  auto install = [](const auto& signals, void (*handler)(int)) {
    for (int signal : signals) {
      struct sigaction old {};
      sigaction(signal, nullptr, &old);
      if (old.sa_handler != SIG_IGN) installHandler(signal, handler, 0);
    }
  };
  install(stopSignals, onStopRequest);
  install(endingSignals, onEndingSignal);
  install(faultSignals, onFault);
}

}  // namespace

sigset_t stopSignalSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : stopSignals) sigaddset(&set, signal);
  return set;
}

void installStopHandlers() {
  if (state.installed) return;
  state.installed = true;
  installEndingHandlers();
  installSuspendHandlers();
}

int stopRequested() noexcept { return state.stopSignal; }

void endByRequestedSignal() {
  const int signal = state.stopSignal;
  if (signal == 0) return;
  restoreNow();
  setDefaultAction(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void setLastWork(void (*work)() noexcept) {
  state.lastWork = work;
  installEndingHandlers();
}

QuietPipe::QuietPipe() noexcept { quietPipe = 1; }
QuietPipe::~QuietPipe() { quietPipe = 0; }

void ignoreFileSizeLimit() noexcept { ::signal(SIGXFSZ, SIG_IGN); }

SignalsHeld::SignalsHeld() noexcept {
  static_assert(sizeof(sigset_t) <= 128, "the saved mask fits SignalsHeld");
  sigset_t all;
  sigfillset(&all);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

SignalsHeld::~SignalsHeld() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace tle::platform
