// A writer of a named pipe the program reads as its source: for
// RunSettings::watch, called while the program runs until it returns true.
//
//   run.watch = slowFifoWriter(dir.file("fifo"), sets, 61);
//
// It waits for the program to hold the reading end (opening for writing
// without waiting succeeds only then: the state waited for), writes the
// bytes `piece` at a time, each piece a write of its own, and closes the
// pipe, which ends the program's source.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tle::testing {

inline std::function<bool(pid_t)> slowFifoWriter(std::string path, std::string bytes, std::size_t piece) {
  return [path = std::move(path), bytes = std::move(bytes), piece](pid_t) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::string part = bytes.substr(at, piece);
      if (::write(fd, part.data(), part.size()) < 0) break;
    }
    ::close(fd);
    return true;
  };
}

}  // namespace tle::testing
