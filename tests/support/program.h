// Runs the built tle2orbel as a user would: in a folder, with arguments,
// the typed bytes on standard input through a pipe (which ends after them),
// standard output and standard error into pipes, within a time bound.
//
//   ProgramResult r = runProgram(dir.path(), {"sat.tle"});            // the common case
//   ProgramResult r = runProgram(dir.path(), {}, "sat.tle\nn\n", 10);  // typed keys, 10 s
//
// Anything more is an option of RunSettings:
//
//   RunSettings s;
//   s.arguments = {"sat.tle"};
//   s.fileSizeLimit = 1000;                        // RLIMIT_FSIZE of the program
//   s.watch = [](pid_t pid) { ...; return true; };  // act on it while it runs
//   ProgramResult r = runProgram(dir.path(), s);   // r.status 1, r.signalled false
//
// The program is started as support/program_start.h does it for every
// test: the usual signals at their default actions and no signal blocked,
// whatever the test runner inherited, no descriptor of the test's own
// beside the three pipes; SIGXFSZ is ignored unless the settings say
// otherwise.
//
// Adding an option: a field of RunSettings with a default that keeps
// today's runs as they are, handed to the program's process through
// childSetup (applied there before exec) or used in the loop of runProgram
// (in the test, while the program runs). `inChild` is there for a one-off
// need of a single test (an extra descriptor it opens, a closed standard
// stream, a pseudo-terminal as standard input...) without a new field.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/program_start.h"

namespace tle::testing {

struct RunSettings {
  std::vector<std::string> arguments;
  std::string typed;  // the keys on standard input; it ends after them
  int seconds = 30;   // then the program is killed and the result says timedOut
  // "NAME=value" settings put into the program's environment on top of the
  // test's own.
  std::vector<std::string> environment;
  std::optional<rlim_t> fileSizeLimit;  // bytes; RLIMIT_FSIZE of the program
  bool ignoreFileSizeSignal = true;     // SIGXFSZ ignored (true) or at its default (false) at the start
  // Started through tle_peak_memory (support/peak_memory.cpp), which
  // reports the peak memory of the program's own finished process:
  // result.peakKilobytes is then the program's alone.
  bool programPeakOnly = false;
  // Called with the program's process id about every millisecond while it
  // runs, until it returns true: it can send a signal, stop the program or
  // change its files while its output is still being drained. It must not
  // reap the program (no waitpid on it).
  std::function<bool(pid_t)> watch;
  // Called in the program's process as the last step before exec, its
  // standard streams already on the pipes, the test's other descriptors
  // closed and the folder already entered. Only what is safe after fork:
  // system calls, no allocation, no locks.
  std::function<void()> inChild;
};

struct ProgramResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
  bool signalled = false;  // ended by a signal, `signal`
  int signal = 0;
  std::string output;  // standard output
  std::string errors;  // standard error
  // ru_maxrss of the finished program's process: with programPeakOnly its
  // own memory alone, else it counts the test's memory copied by fork.
  long peakKilobytes = 0;
};

inline std::string programPath() {
  const char* fromEnvironment = std::getenv("TLE_PROGRAM");
  return fromEnvironment ? fromEnvironment : TLE_PROGRAM;
}

// -- The program's process from outside -----------------------------------

inline std::string peakMemoryLauncherPath() {
  const char* fromEnvironment = std::getenv("TLE_PEAK_MEMORY");
  return fromEnvironment ? fromEnvironment : TLE_PEAK_MEMORY;
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z' ...), or 0.
inline char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

// Stops the program with SIGSTOP and returns once it has stopped (true), or
// once it is found to have ended (false).
inline bool stopProgram(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  for (;;) {
    char state = processState(pid);
    if (state == 'T' || state == 't') return true;
    if (state == 0 || state == 'Z' || state == 'X') return false;
    ::usleep(200);
  }
}

// -- The pieces of a run ----------------------------------------------------

// The program's process for a run: the pipes' ends on its standard
// streams and the settings' signals, limits and environment.
inline ChildSetup childSetup(const std::string& program, const std::string& folder, const RunSettings& settings,
                             int input, int output, int errors) {
  ChildSetup setup;
  setup.program = program;
  setup.folder = folder;
  setup.arguments = settings.arguments;
  setup.streams[0] = input;
  setup.streams[1] = output;
  setup.streams[2] = errors;
  setup.ignoreFileSizeSignal = settings.ignoreFileSizeSignal;
  setup.fileSizeLimit = settings.fileSizeLimit;
  setup.environment = settings.environment;
  setup.inChild = settings.inChild;
  return setup;
}

// Typed bytes go in from a writer child of their own, so that a large
// input never blocks the reading of the program's output: it writes them to
// the program's standard input (writeFd, closed here afterwards) and ends;
// `others` are the parent's descriptors the child does not need.
inline pid_t startTyping(int writeFd, std::initializer_list<int> others, const std::string& typed) {
  pid_t writer = ::fork();
  if (writer == 0) {
    for (int fd : others) ::close(fd);
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < typed.size()) {
      ssize_t n = ::write(writeFd, typed.data() + done, typed.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(writeFd);
  return writer;
}

// Reads what the two pipes of fds (standard output and standard error)
// have ready; a pipe at its end is closed and counted off `open`.
inline void readReadyPipes(pollfd (&fds)[2], int outputFd, std::string& output, std::string& errors, int& open) {
  for (pollfd& p : fds) {
    if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
    char buffer[65536];
    ssize_t n = ::read(p.fd, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(p.fd);
      p.fd = -1;
      --open;
    } else {
      (p.fd == outputFd ? output : errors).append(buffer, static_cast<std::size_t>(n));
    }
  }
}

// -- The runner ---------------------------------------------------------------

inline ProgramResult runProgram(const std::string& folder, const RunSettings& settings) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  ChildSetup setup = childSetup(programPath(), folder, settings, in[0], out[1], err[1]);
  std::string peakReport;
  if (settings.programPeakOnly) {
    char name[] = "/tmp/tle2orbel-peak-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    peakReport = name;
    setup.arguments.insert(setup.arguments.begin(), {peakReport, setup.program});
    setup.program = peakMemoryLauncherPath();
  }
  pid_t pid = startProgram(setup);
  if (pid < 0) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    return {};
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  pid_t writer = startTyping(in[1], {out[0], err[0]}, settings.typed);

  ProgramResult result;
  bool watching = static_cast<bool>(settings.watch);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (watching && settings.watch(pid)) watching = false;
    int wait = watching ? 1 : static_cast<int>(left.count());
    if (::poll(fds, 2, wait) <= 0) continue;
    readReadyPipes(fds, out[0], result.output, result.errors, open);
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  result.signalled = WIFSIGNALED(status);
  result.signal = result.signalled ? WTERMSIG(status) : 0;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakKilobytes = usage.ru_maxrss;
  if (settings.programPeakOnly) {
    std::ifstream report(peakReport);
    result.peakKilobytes = 0;
    report >> result.peakKilobytes;
    std::filesystem::remove(peakReport);
  }
  return result;
}

// The common case: arguments, typed keys and a time bound.
inline ProgramResult runProgram(const std::string& folder, std::vector<std::string> arguments, std::string typed = "",
                                int seconds = 30) {
  RunSettings settings;
  settings.arguments = std::move(arguments);
  settings.typed = std::move(typed);
  settings.seconds = seconds;
  return runProgram(folder, settings);
}

}  // namespace tle::testing
