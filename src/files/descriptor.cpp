/*
 * Replaces the held descriptor; handing in the one already held closes nothing.
 */
#include "files/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace tle {

void Descriptor::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

}  // namespace tle
