// Starts the built tle2orbel in surroundings a hostile user makes: chosen
// descriptors for 0, 1 and 2 (a pseudo-terminal, a pipe, or closed),
// resource limits, extra environment; the test then acts on the running
// program itself (types, sends signals, reads slowly) and collects its end.
//
//   Pty pty;                                  // a pseudo-terminal, 80 x 25
//   Launch l; l.input = l.output = pty.slave; // the program's terminal
//   pid_t pid = spawnProgram(dir, {}, l);
//   pty.waitFor(" Name of the 2 line element file  ? ");
//   ::kill(pid, SIGUSR1);
//   int status = waitStatus(pid);             // 128 + SIGUSR1
//   sttyOf(pty.slave)                         // the modes, as `stty -a` shows them
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/pty.h"

namespace tle::testing {

struct Launch {
  int input = closedFd;                  // becomes descriptor 0; closedFd: 0 is closed
  int output = closedFd;                 // descriptor 1
  int errors = closedFd;                 // descriptor 2
  bool controllingTerminal = false;      // input is a terminal to make the program's own
  std::optional<rlim_t> addressSpace;    // RLIMIT_AS, bytes
  std::optional<rlim_t> cpuSeconds;      // RLIMIT_CPU soft limit (hard: 60 s more)
  std::vector<std::string> environment;  // "NAME=value"
};

// Starts the program in `folder` through the tests' one program start
// (support/program_start.h), with no core files. The descriptors of
// `launch` are left open in the caller.
inline pid_t spawnProgram(const std::string& folder, const std::vector<std::string>& arguments, const Launch& launch) {
  ChildSetup setup;
  setup.program = programPath();
  setup.folder = folder;
  setup.arguments = arguments;
  setup.streams[0] = launch.input;
  setup.streams[1] = launch.output;
  setup.streams[2] = launch.errors;
  setup.controllingTerminal = launch.controllingTerminal;
  setup.noCoreFiles = true;
  setup.cpuSeconds = launch.cpuSeconds;
  setup.addressSpace = launch.addressSpace;
  setup.environment = launch.environment;
  return startProgram(setup);
}

// The program with standard output into a new pipe, 0 and 2 closed: its
// process id (-1 when the pipe or fork fails) and the pipe's reading end,
// which the test reads and closes.
struct PipedProgram {
  pid_t pid = -1;
  int output = closedFd;
};
inline PipedProgram spawnIntoPipe(const std::string& folder, const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe(out) != 0) return {};
  Launch launch;
  launch.output = out[1];
  PipedProgram piped{spawnProgram(folder, arguments, launch), out[0]};
  ::close(out[1]);
  return piped;
}

// The exit status, 128 + the signal that ended it; -1 when it did not end
// within `seconds` (it is then killed).
inline int waitStatus(pid_t pid, int seconds = 60) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True while the process has not ended (it is not reaped).
inline bool stillRunning(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// True once the process sleeps in the kernel (state 'S'), waiting for
// something, with `signal` (if any) no longer pending: it has taken the
// signal and waits again. False once it
// has ended, or after a minute.
inline bool asleepWithout(pid_t pid, int signal = 0) {
  const std::uint64_t bit = signal > 0 ? std::uint64_t{1} << (signal - 1) : 0;
  for (int i = 0; i < 300000; ++i) {
    if (!stillRunning(pid)) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool sleeping = false, pending = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0) sleeping = line.find("S (sleeping)") != std::string::npos;
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
        pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
    }
    if (sleeping && !pending) return true;
    ::usleep(200);
  }
  return false;
}

// The program on the terminal as a user runs it there: 0, 1 and 2 on the
// slave, which becomes its controlling terminal, with TERM=xterm.
inline Launch onTerminal(const Pty& pty) {
  Launch launch;
  launch.input = launch.output = launch.errors = pty.slave;
  launch.controllingTerminal = true;
  launch.environment = {"TERM=xterm"};
  return launch;
}

// Reads what the program shows on the terminal until it ends, then what it
// showed last: its exit status, 128 + the signal that ended it; -1 when it
// did not end within `seconds` (it is then killed).
inline int statusWhileShowing(Pty& pty, pid_t pid, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = -1;
  while (status < 0) {
    if (std::chrono::steady_clock::now() > deadline) return waitStatus(pid, 0);
    pty.drain(10);
    if (!stillRunning(pid)) status = waitStatus(pid);
  }
  pty.drain(50);
  return status;
}

// `stty -a` of the terminal: every mode, as a user would compare them.
inline std::string sttyOf(int terminal) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(terminal, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execlp("stty", "stty", "-a", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// The cursor is shown at the end: the last "hide cursor" is followed by a
// "show cursor".
inline bool cursorShownAtEnd(const std::string& shown) {
  std::size_t hidden = shown.rfind("\x1b[?25l");
  std::size_t visible = shown.rfind("\x1b[?25h");
  return visible != std::string::npos && (hidden == std::string::npos || visible > hidden);
}

// Reads a pipe to its end (all writers closed), or until `seconds` pass.
inline std::string readToEnd(int fd, int seconds = 60) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pollfd p{fd, POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace tle::testing
