// tle_peak_memory REPORT PROGRAM [ARGUMENT...]: runs PROGRAM with its
// arguments on this process's descriptors, writes the kernel's peak
// resident memory of its finished process (wait4's ru_maxrss, in kB) to the
// file REPORT and ends as PROGRAM ended (its status, or its signal).
//
// A test measures the converter through it because the peak of a child
// forked from the test itself holds the test's own memory copied by fork:
// this launcher is small and linked statically, so the peak it reports is
// the program's alone. The program ends with the launcher: a test that
// kills the launcher at its time bound leaves nothing running.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    static const char usage[] = "usage: tle_peak_memory REPORT PROGRAM [ARGUMENT...]\n";
    (void)!::write(2, usage, sizeof usage - 1);
    return 125;
  }
  const pid_t launcher = ::getpid();
  pid_t child = ::fork();
  if (child < 0) return 125;
  if (child == 0) {
    // Killed when the launcher goes, also when it went before this line.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != launcher) ::_exit(127);
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t done;
  do {
    done = ::wait4(child, &status, 0, &usage);
  } while (done < 0 && errno == EINTR);
  if (done != child) return 125;
  char line[32];
  int length = std::snprintf(line, sizeof line, "%ld\n", usage.ru_maxrss);
  int report = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (report < 0 || length <= 0 || ::write(report, line, static_cast<std::size_t>(length)) != length) return 125;
  ::close(report);
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}
