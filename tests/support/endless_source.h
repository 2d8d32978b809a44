// A source that outlasts any conversion: a named pipe fed the same 10,000
// sets over and over until the program stops reading it, so that a test
// of what stops a conversion (a signal, a CPU-time limit) never depends on
// how fast the program is.
//
//   EndlessSource source(dir.file("endless.tle"));
//   pid_t pid = spawnProgram(dir.path().string(), {"endless.tle"}, launch);
//
// It waits for the program to hold the reading end (opening for writing
// without waiting succeeds only then), or for finish(). Its thread has
// SIGPIPE blocked, so that the reader's end makes a write fail with EPIPE.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/catalogue.h"

namespace tle::testing {

class EndlessSource {
 public:
  explicit EndlessSource(std::string path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
    writer_ = std::thread([this] { feed(); });
  }
  ~EndlessSource() {
    done_ = true;
    writer_.join();
  }
  EndlessSource(const EndlessSource&) = delete;
  EndlessSource& operator=(const EndlessSource&) = delete;
  // No program came to read: stop waiting for one.
  void finish() { done_ = true; }

 private:
  void feed() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    int fd = -1;
    while (!done_ && (fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) ::sched_yield();
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    const std::string sets = catalogue(10000);
    for (bool more = true; more;) {
      for (std::size_t at = 0; more && at < sets.size();) {
        const ssize_t n = ::write(fd, sets.data() + at, sets.size() - at);
        more = n > 0;
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
      }
    }
    ::close(fd);
  }
  std::string path_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

}  // namespace tle::testing
