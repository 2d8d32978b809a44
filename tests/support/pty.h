// A pseudo-terminal for the tests that need a real terminal: the test
// holds the master (it types, and reads what is shown), the program or the
// code under test gets the slave.
//
//   Pty pty;                      // 25 rows, 80 columns
//   ASSERT_TRUE(pty.ok());
//   ... the slave as a terminal ...
//   pty.drain(1000);              // what was written, into pty.shown
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tle::testing {

// A pseudo-terminal of 25 rows and 80 columns. The test keeps the slave
// open, so that the terminal outlives the program and its modes can be
// read afterwards.
class Pty {
 public:
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    if (slave >= 0) ::ioctl(slave, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok() const { return slave >= 0; }

  // Reads what the program wrote until `text` shows or `seconds` pass.
  bool waitFor(const std::string& text, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (shown.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      drain(20);
    }
    return true;
  }
  // Reads what is there, waiting at most `ms` for the first bytes and
  // `thenMs` for each further piece.
  void drain(int ms = 0, int thenMs = 0) {
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      char buffer[65536];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return;
      shown.append(buffer, static_cast<std::size_t>(n));
      ms = thenMs;
    }
  }
  // Types the keys; true when all of them went in.
  bool type(const std::string& keys) const {
    return ::write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }

  int master = -1;
  int slave = -1;
  std::string shown;  // everything the program wrote to the terminal
};

}  // namespace tle::testing
