// Runs the built tle2orbel as a user would: in a folder, with arguments,
// standard input from a pipe holding the typed bytes and standard output
// into a pipe, within a time bound.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace tle::testing {

struct ProgramResult {
  int status = -1;      // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
  std::string output;   // standard output
  std::string errors;   // standard error
};

inline std::string programPath() {
  const char* fromEnvironment = std::getenv("TLE_PROGRAM");
  return fromEnvironment ? fromEnvironment : TLE_PROGRAM;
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

inline ProgramResult runProgram(const std::string& folder, const std::vector<std::string>& arguments,
                                const std::string& typed = "", int seconds = 30,
                                const std::vector<std::string>& environment = {}) {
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
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv{program.data()};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  pid_t writer = startTyping(in[1], {out[0], err[0]}, typed);

  ProgramResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    readReadyPipes(fds, out[0], result.output, result.errors, open);
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tle::testing
