// Runs the built tle2orbel as runProgram does (support/program.h: in a
// folder, typed bytes on standard input, standard output and error into
// pipes, within a time bound), with what the hostile-input, failure and
// signal tests need on top:
//
//   - a file-size limit (RLIMIT_FSIZE) for the program, with SIGXFSZ either
//     ignored before it starts or left at its default action, so that the
//     program's own handling of the signal shows;
//   - a watcher, called about every millisecond while the program runs,
//     that can act on it from outside (send it a signal, stop it, cut its
//     source file) while its output is still being drained;
//   - the peak resident memory of the run: ru_maxrss from wait4 (which also
//     counts the memory of the test process copied by fork before the
//     program replaced it), and the highest VmHWM read from
//     /proc/<pid>/status while the program ran (its own memory alone).
//
// The program starts with SIGINT, SIGHUP, SIGTERM and SIGPIPE at their
// default actions and no signal blocked, whatever the test runner inherited.
//
//   RunSettings s;
//   s.arguments = {"sat.tle"};
//   s.fileSizeLimit = 1000;
//   WatchedResult r = runWatched(dir.path(), s);   // r.status 1, r.signalled false
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/program.h"

namespace tle::testing {

struct RunSettings {
  std::vector<std::string> arguments;
  std::string typed;  // the keys on standard input; it ends after them
  int seconds = 30;
  std::optional<rlim_t> fileSizeLimit;  // bytes; RLIMIT_FSIZE of the program
  bool ignoreFileSizeSignal = true;     // SIGXFSZ ignored (true) or at its default (false) at the start
  bool sampleMemory = false;            // read VmHWM while the program runs
  // Called with the program's process id while it runs, until it returns
  // true. It must not reap the program (no waitpid on it).
  std::function<bool(pid_t)> watch;
};

struct WatchedResult : ProgramResult {
  bool signalled = false;       // ended by a signal; status is then 128 + the signal
  int signal = 0;
  long peakKilobytes = 0;       // ru_maxrss of the program's process
  long sampledPeakKilobytes = 0;  // the highest VmHWM seen while it ran (sampleMemory)
};

// The VmHWM line of /proc/<pid>/status in kilobytes, 0 when there is none
// (the process has ended).
inline long highWaterKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// True once the process runs `program`: before its exec the child is a
// copy of the test process, whose memory is not the program's.
inline bool runsProgram(pid_t pid, const std::string& program) {
  std::error_code failed;
  std::filesystem::path running = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", failed);
  return !failed && running == std::filesystem::canonical(program, failed);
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

inline WatchedResult runWatched(const std::string& folder, const RunSettings& settings) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::string program = programPath();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) ::signal(s, SIG_DFL);
    ::signal(SIGXFSZ, settings.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (settings.fileSizeLimit) {
      rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    std::vector<char*> argv{program.data()};
    for (const std::string& a : settings.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  pid_t writer = startTyping(in[1], {out[0], err[0]}, settings.typed);

  WatchedResult result;
  bool programStarted = false;  // the child has replaced itself with the program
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
    if (settings.sampleMemory && (programStarted || (programStarted = runsProgram(pid, program)))) {
      long now = highWaterKilobytes(pid);
      if (now > result.sampledPeakKilobytes) result.sampledPeakKilobytes = now;
    }
    int wait = static_cast<int>(left.count());
    if (watching) wait = 1;
    else if (settings.sampleMemory && wait > 10) wait = 10;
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
  return result;
}

}  // namespace tle::testing
