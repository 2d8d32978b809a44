// The one way the tests start the built tle2orbel: a forked process made
// ready as ChildSetup says (standard descriptors, the folder, signals,
// limits, environment) and then replaced by the program. runProgram
// (support/program.h) and spawnProgram (support/spawned_program.h) both
// start it here; they differ only in what they do with it afterwards.
//
//   ChildSetup setup;
//   setup.program = programPath();
//   setup.folder = dir.path();
//   setup.streams[1] = out[1];          // descriptor 1; closedFd leaves it closed
//   pid_t pid = startProgram(setup);    // -1 when fork fails
//
// In the program's process, in this order:
//   1. with controllingTerminal, a new session whose terminal is streams[0];
//   2. streams[0..2] become descriptors 0, 1 and 2 (a closedFd one is
//      closed), every other descriptor from 3 up is closed;
//   3. the folder is entered (else exit status 126);
//   4. SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2 and
//      SIGALRM at their default actions, SIGXFSZ ignored or at its default,
//      no signal blocked, whatever the test runner inherited;
//   5. the limits that are set (else exit status 125), the environment;
//   6. inChild, then the address-space limit last (the steps before it
//      need their memory), then exec (else exit status 127).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tle::testing {

inline constexpr int closedFd = -1;

struct ChildSetup {
  std::string program;  // the path of the program to run
  std::string folder;   // its working folder
  std::vector<std::string> arguments;
  int streams[3] = {closedFd, closedFd, closedFd};  // the test's descriptors that become 0, 1 and 2
  bool controllingTerminal = false;                 // streams[0] is a terminal to make the program's own
  bool ignoreFileSizeSignal = false;                // SIGXFSZ ignored (true) or at its default (false)
  bool noCoreFiles = false;                         // RLIMIT_CORE 0
  std::optional<rlim_t> fileSizeLimit;              // RLIMIT_FSIZE, bytes
  std::optional<rlim_t> cpuSeconds;                 // RLIMIT_CPU soft limit (hard: 60 s more)
  std::optional<rlim_t> addressSpace;               // RLIMIT_AS, bytes
  std::vector<std::string> environment;             // "NAME=value" on top of the test's own
  // Called as the last step before the address-space limit and exec. Only
  // what is safe after fork: system calls, no allocation, no locks.
  std::function<void()> inChild;
};

// Runs in the forked process: the steps above, then the program with
// `argv` (the program's path, the arguments, a null pointer).
[[noreturn]] inline void becomeProgram(const ChildSetup& setup, char* const argv[]) {
  if (setup.controllingTerminal) {
    ::setsid();
    ::ioctl(setup.streams[0], TIOCSCTTY, 0);
  }
  // Out of the way of 0..2 first, then into place.
  int from[3] = {setup.streams[0], setup.streams[1], setup.streams[2]};
  for (int& fd : from)
    if (fd >= 0) fd = ::fcntl(fd, F_DUPFD, 10);
  for (int target = 0; target < 3; ++target) {
    if (from[target] >= 0)
      ::dup2(from[target], target);
    else
      ::close(target);
  }
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  if (::chdir(setup.folder.c_str()) != 0) ::_exit(126);

  for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) ::signal(s, SIG_DFL);
  ::signal(SIGXFSZ, setup.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  auto limit = [](int resource, rlim_t soft, rlim_t hard) {
    rlimit value{soft, hard};
    if (::setrlimit(resource, &value) != 0) ::_exit(125);
  };
  if (setup.noCoreFiles) limit(RLIMIT_CORE, 0, 0);
  if (setup.fileSizeLimit) limit(RLIMIT_FSIZE, *setup.fileSizeLimit, *setup.fileSizeLimit);
  if (setup.cpuSeconds) limit(RLIMIT_CPU, *setup.cpuSeconds, *setup.cpuSeconds + 60);
  for (const std::string& setting : setup.environment) ::putenv(const_cast<char*>(setting.c_str()));
  if (setup.inChild) setup.inChild();
  if (setup.addressSpace) limit(RLIMIT_AS, *setup.addressSpace, *setup.addressSpace);
  ::execv(setup.program.c_str(), argv);
  ::_exit(127);
}

// Forks and makes the child the program; the parent gets its process id
// (-1 when fork fails). The descriptors of `setup` stay open in the caller.
inline pid_t startProgram(const ChildSetup& setup) {
  std::vector<char*> argv{const_cast<char*>(setup.program.c_str())};  // made before fork: no allocation after it
  for (const std::string& a : setup.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) becomeProgram(setup, argv.data());
  return pid;
}

}  // namespace tle::testing
