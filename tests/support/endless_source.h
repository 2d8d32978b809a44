// A source that outlasts any conversion: a named pipe fed the same 10,000
// sets (or any text after any first one) over and over until the program
// stops reading it, so that a test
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
#include <cstdint>
#include <string>
#include <thread>

#include "support/catalogue.h"

namespace tle::testing {

class EndlessSource {
 public:
  // `start` once, then `again` over and over (by default the 10,000 sets).
  explicit EndlessSource(std::string path, std::string start = {}, std::string again = catalogue(10000))
      : path_(std::move(path)), start_(std::move(start)), again_(std::move(again)) {
    ::mkfifo(path_.c_str(), 0600);
    writer_ = std::thread([this] { feed(); });
  }
  ~EndlessSource() {
    done_ = true;
    writer_.join();
  }
  EndlessSource(const EndlessSource&) = delete;
  EndlessSource& operator=(const EndlessSource&) = delete;
  // No program came to read, or the test is done: stop waiting and feeding.
  void finish() { done_ = true; }
  // The bytes the reader has taken so far.
  std::uint64_t written() const { return written_; }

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
    bool more = put(fd, start_);
    while (more && !done_) more = put(fd, again_);
    ::close(fd);
  }
  bool put(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  std::string path_, start_, again_;
  std::atomic<bool> done_{false};
  std::atomic<std::uint64_t> written_{0};
  std::thread writer_;
};

}  // namespace tle::testing
