#include "console/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/write_all.h"

namespace tle::terminal {

namespace {

// Everything a handler reads. The exit sequence is double-buffered: the
// program writes the buffer not in use and then switches the index, so a
// handler never sees a half-written sequence.
struct ExitSequence {
  char bytes[64];
  int length;
};

struct State {
  int rawFd = -1;
  termios saved{};
  termios raw{};
  volatile std::sig_atomic_t rawActive = 0;
  ExitSequence exitSequences[2] = {};
  volatile std::sig_atomic_t exitIndex = 0;
  volatile std::sig_atomic_t exitFd = -1;
  volatile std::sig_atomic_t resumes = 0;
  volatile std::sig_atomic_t resizes = 0;
  volatile std::sig_atomic_t stopSignal = 0;  // the signal that asked for a stop, or 0
  void (*lastWork)() noexcept = nullptr;
  volatile std::sig_atomic_t quietPipe = 0;  // a write to a file that may lose its reader is under way
  bool endingInstalled = false;
  bool installed = false;
  bool resizeWatched = false;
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

void setDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void onEndingSignal(int signal) {
  if (signal == SIGPIPE && state.quietPipe != 0) return;  // the write fails with EPIPE instead
  int savedErrno = errno;
  if (state.lastWork != nullptr) state.lastWork();
  restoreNow();
  setDefaultAction(signal);
  errno = savedErrno;
  raise(signal);  // delivered with the default action once the handler returns
}

void onFault(int signal) {
  int savedErrno = errno;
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

void onStopSignal(int signal);

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void onStopSignal(int signal) {
  int savedErrno = errno;
  // Give the terminal back, but remember that raw mode is to come back.
  bool wasRaw = state.rawActive != 0;
  restoreNow();
  state.rawActive = wasRaw ? 2 : 0;
  setDefaultAction(signal);
  raise(signal);  // stops the program once the handler returns
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  installHandler(SIGTSTP, onStopSignal, 0);
  if (state.rawActive == 2) {
    tcsetattr(state.rawFd, TCSANOW, &state.raw);
    state.rawActive = 1;
  }
  state.resumes = state.resumes + 1;
  errno = savedErrno;
}

void onResize(int) { state.resizes = state.resizes + 1; }

}  // namespace

bool enterRawMode(int fd) {
  if (state.rawActive) return true;
  termios modes{};
  if (!isatty(fd) || tcgetattr(fd, &modes) != 0) return false;
  state.saved = modes;
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  modes.c_cflag |= CS8;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  state.raw = modes;
  state.rawFd = fd;
  if (tcsetattr(fd, TCSANOW, &modes) != 0) return false;
  state.rawActive = 1;
  return true;
}

void setTimedReads(bool timed) {
  if (state.rawActive != 1) return;
  termios modes = state.raw;
  modes.c_cc[VMIN] = timed ? 0 : 1;
  modes.c_cc[VTIME] = timed ? 1 : 0;
  tcsetattr(state.rawFd, TCSANOW, &modes);
}

void leaveRawMode() {
  if (!state.rawActive) return;
  state.rawActive = 0;
  tcsetattr(state.rawFd, TCSANOW, &state.saved);
}

bool inRawMode() { return state.rawActive == 1; }

void setExitSequence(int fd, std::string_view bytes) {
  int next = 1 - state.exitIndex;
  ExitSequence& target = state.exitSequences[next];
  std::size_t length = std::min(bytes.size(), sizeof target.bytes - 1);
  if (length > 0) std::memcpy(target.bytes, bytes.data(), length);
  target.length = static_cast<int>(length);
  state.exitFd = fd;
  state.exitIndex = next;
}

void restoreNow() {
  if (state.rawActive) {
    state.rawActive = 0;
    tcsetattr(state.rawFd, TCSANOW, &state.saved);
  }
  const ExitSequence& sequence = state.exitSequences[state.exitIndex];
  if (state.exitFd >= 0 && sequence.length > 0)
    writeAll(state.exitFd, std::string_view(sequence.bytes, static_cast<std::size_t>(sequence.length)), 100);
}

namespace {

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

void setLastWork(void (*work)() noexcept) {
  state.lastWork = work;
  installEndingHandlers();
}

void installSignalRestore() {
  if (state.installed) return;
  state.installed = true;
  installEndingHandlers();
  struct sigaction old {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) {
    installHandler(SIGTSTP, onStopSignal, 0);
    installHandler(SIGCONT, onContinue, 0);  // no SA_RESTART: a waiting read returns to redraw
  }
}

std::uint32_t resumeCount() { return static_cast<std::uint32_t>(state.resumes); }

void installResizeWatch() {
  if (state.resizeWatched) return;
  state.resizeWatched = true;
  installHandler(SIGWINCH, onResize, 0);  // no SA_RESTART: a waiting read returns to redraw
}

std::uint32_t resizeCount() { return static_cast<std::uint32_t>(state.resizes); }

int stopRequested() { return state.stopSignal; }

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : stopSignals) sigaddset(&set, signal);
  return set;
}

QuietPipe::QuietPipe() noexcept { state.quietPipe = 1; }
QuietPipe::~QuietPipe() { state.quietPipe = 0; }

void endByRequestedSignal() {
  int signal = state.stopSignal;
  if (signal == 0) return;
  restoreNow();
  setDefaultAction(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace tle::terminal
