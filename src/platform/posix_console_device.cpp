// The console on POSIX: a terminal, through termios, its window size and
// the signals of a suspend and a resize.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console_device.h"
#include "platform/input_wait.h"
#include "platform/posix_signals.h"

namespace tle::platform {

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
  volatile sig_atomic_t rawActive = 0;  // 1 raw, 2 given back by a suspend, to come back
  ExitSequence exitSequences[2] = {};
  volatile sig_atomic_t exitIndex = 0;
  volatile sig_atomic_t exitFd = -1;
  volatile sig_atomic_t resumes = 0;
  volatile sig_atomic_t resizes = 0;
  bool resizeWatched = false;
  // The reads of the raw keyboard: timed (VMIN = 0, VTIME = 1) or not, as
  // last set, and the resumes seen when it was set (a continue puts the
  // terminal back into waiting reads).
  bool timedReads = false;
  std::uint32_t resumesSeenByReads = 0;
};

State state;

void setTimedReads(bool timed) {
  if (state.rawActive != 1) return;
  termios modes = state.raw;
  modes.c_cc[VMIN] = timed ? 0 : 1;
  modes.c_cc[VTIME] = timed ? 1 : 0;
  tcsetattr(state.rawFd, TCSANOW, &modes);
}

void onSuspend(int signal) {
  const int savedErrno = errno;
  // Give the terminal back, but remember that raw mode is to come back.
  const bool wasRaw = state.rawActive != 0;
  restoreNow();
  state.rawActive = wasRaw ? 2 : 0;
  setDefaultAction(signal);
  raise(signal);  // stops the program once the handler returns
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  installHandler(SIGTSTP, onSuspend, 0);
  if (state.rawActive == 2) {
    tcsetattr(state.rawFd, TCSANOW, &state.raw);
    state.rawActive = 1;
  }
  state.resumes = state.resumes + 1;
  errno = savedErrno;
}

void onResize(int) { state.resizes = state.resizes + 1; }

}  // namespace

bool isConsole(Handle handle) noexcept { return ::isatty(static_cast<int>(handle)) == 1; }

bool consoleSize(Handle handle, int& rows, int& columns) noexcept {
  winsize size{};
  if (ioctl(static_cast<int>(handle), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

Handle openControllingConsole() noexcept { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void prepareConsoleOutput(Handle) noexcept {}

bool enterRawMode(Handle handle) noexcept {
  if (state.rawActive) return true;
  const int fd = static_cast<int>(handle);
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
  state.timedReads = false;
  state.resumesSeenByReads = resumeCount();
  return true;
}

void leaveRawMode() noexcept {
  if (!state.rawActive) return;
  state.rawActive = 0;
  tcsetattr(state.rawFd, TCSANOW, &state.saved);
}

bool inRawMode() noexcept { return state.rawActive == 1; }

ByteWait readConsoleByte(Handle handle, bool timed, unsigned char& byte) noexcept {
  const std::uint32_t resumes = resumeCount();
  if (resumes != state.resumesSeenByReads) {
    state.resumesSeenByReads = resumes;
    state.timedReads = false;  // continuing put the terminal back into waiting reads
  }
  if (timed != state.timedReads) {
    setTimedReads(timed);
    state.timedReads = timed;
  }
  const InputWait wait = waitForInput(handle, timed ? 100 : -1);
  if (wait == InputWait::stopped) return ByteWait::stopped;
  if (wait == InputWait::timedOut) return ByteWait::timedOut;
  const ssize_t got = wait == InputWait::ready ? ::read(static_cast<int>(handle), &byte, 1) : -1;
  if (got == 1) return ByteWait::byte;
  if (got == 0 && timed) return ByteWait::timedOut;
  // Interrupted (a continue after a suspend or a resize: draw again), or a
  // terminal left non-blocking that had no byte after all: wait again.
  if (wait == InputWait::interrupted || (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)))
    return ByteWait::interrupted;
  return ByteWait::ended;  // the end of the input, or the terminal is gone
}

void setExitSequence(Handle handle, std::string_view bytes) noexcept {
  const int next = 1 - state.exitIndex;
  ExitSequence& target = state.exitSequences[next];
  const std::size_t length = std::min(bytes.size(), sizeof target.bytes - 1);
  if (length > 0) std::memcpy(target.bytes, bytes.data(), length);
  target.length = static_cast<int>(length);
  state.exitFd = static_cast<int>(handle);
  state.exitIndex = next;
}

void restoreNow() noexcept {
  if (state.rawActive) {
    state.rawActive = 0;
    tcsetattr(state.rawFd, TCSANOW, &state.saved);
  }
  const ExitSequence& sequence = state.exitSequences[state.exitIndex];
  if (state.exitFd >= 0 && sequence.length > 0)
    writeAll(state.exitFd, std::string_view(sequence.bytes, static_cast<std::size_t>(sequence.length)), 100);
}

void installSuspendHandlers() noexcept {
  struct sigaction old {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) {
    installHandler(SIGTSTP, onSuspend, 0);
    installHandler(SIGCONT, onContinue, 0);  // no SA_RESTART: a waiting read returns to redraw
  }
}

void installResizeWatch() noexcept {
  if (state.resizeWatched) return;
  state.resizeWatched = true;
  installHandler(SIGWINCH, onResize, 0);  // no SA_RESTART: a waiting read returns to redraw
}

std::uint32_t resizeCount() noexcept { return static_cast<std::uint32_t>(state.resizes); }
std::uint32_t resumeCount() noexcept { return static_cast<std::uint32_t>(state.resumes); }

Handle setStandardOutputApart() noexcept {
  const int blocks = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (blocks < 0) return noHandle;
  const int screen = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (screen >= 0) {
    ::dup2(screen, STDOUT_FILENO);
    ::close(screen);
  } else {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  return blocks;
}

}  // namespace tle::platform
