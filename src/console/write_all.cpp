/*
 * Loops over one shrinking view, so each retry resumes at the first unwritten byte.
 */
#include "console/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tle {

void writeAll(int fd, std::string_view bytes, int roomWaitMs) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&room, 1, roomWaitMs);
      } while (ready < 0 && errno == EINTR);
      // Zero means the wait timed out, negative that poll failed.
      if (ready <= 0) return;
      continue;
    }
    // A write of zero bytes also stops, since retrying could loop forever.
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace tle
