// The file requests on POSIX: file descriptors, each call wrapped once.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/file_handle.h"
#include "platform/posix_errors.h"
#include "platform/posix_signals.h"
#include "platform/stop_requests.h"

namespace tle::platform {

namespace {

int fdOf(Handle handle) { return static_cast<int>(handle); }

enum class Wait { ready, timedOut, failed, stopped };

// Waits until fd can take a request for `events` (POLLIN or POLLOUT), for
// at most timeoutMs (-1: no bound), again after an interruption.
Wait waitFor(int fd, short events, int timeoutMs) {
  pollfd ready{fd, events, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, timeoutMs);
    if (n > 0) return Wait::ready;
    if (n == 0) return Wait::timedOut;
    if (errno != EINTR) return Wait::failed;
  }
}

// The same without a bound, ended by a stop request, also one that came
// just before the wait: the stop signals are held back from the look at
// the request until the wait itself lets them in (as waitForInput does).
Wait waitUnlessStopped(int fd, short events) {
  const sigset_t stops = stopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  Wait result = Wait::ready;
  pollfd ready{fd, events, 0};
  for (;;) {
    if (stopRequested() != 0) {
      result = Wait::stopped;
      break;
    }
    const int n = ::ppoll(&ready, 1, nullptr, &before);
    if (n > 0) break;
    if (n < 0 && errno != EINTR) {
      result = Wait::failed;
      break;
    }
  }
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return result;
}

int openRetrying(const std::string& name, int flags) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR || stopRequested() != 0) return fd;
  }
}

// The link `link` (its lstat), the last part of `name`, is one the rule of
// protected symbolic links does not follow: it lies in a folder that is
// sticky and writable by all, and belongs neither to the running user nor
// to the folder's owner.
bool plantedLink(const std::string& name, const struct stat& link) {
  const std::string_view folder = folderOf(name);
  struct stat st {};
  if (::stat(folder.empty() ? "." : std::string(folder).c_str(), &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != ::geteuid() && link.st_uid != st.st_uid;
}

// Opens `name` for writing (flags hold O_WRONLY or O_RDWR) by the rules of
// file_handle.h for symbolic links: a name that is none is opened, or
// created (O_CREAT) where nothing has it, without following any link; a
// link is followed to an existing file only, and not at all where it was
// planted. A name that changes between those looks is looked at again.
int openForWriting(const std::string& name, int flags) {
  const bool create = (flags & O_CREAT) != 0;
  const int existing = flags & ~O_CREAT;
  for (int look = 0;; ++look) {
    int fd = openRetrying(name, existing | O_NOFOLLOW);
    if (fd >= 0) return fd;
    if (errno == ELOOP) {  // a link, or too many of them on the way to it
      struct stat link {};
      if (::lstat(name.c_str(), &link) != 0) return -1;
      if (!S_ISLNK(link.st_mode)) {
        errno = ELOOP;
        return -1;
      }
      if (plantedLink(name, link)) {
        errno = plantedLinkError;
        return -1;
      }
      fd = openRetrying(name, existing);
      if (fd < 0 && errno == ENOENT) errno = danglingLinkError;
      return fd;
    }
    if (errno != ENOENT || !create) return -1;
    fd = openRetrying(name, flags | O_EXCL);  // made here: O_EXCL follows no link
    if (fd >= 0 || errno != EEXIST || look == 8) return fd;
  }
}

void fill(const struct stat& st, FileStatus& into) {
  if (S_ISREG(st.st_mode)) {
    into.kind = FileKind::regular;
  } else if (S_ISDIR(st.st_mode)) {
    into.kind = FileKind::folder;
  } else if (S_ISFIFO(st.st_mode)) {
    into.kind = FileKind::pipe;
  } else if (S_ISCHR(st.st_mode)) {
    into.kind = FileKind::device;
  } else {
    into.kind = FileKind::other;
  }
  into.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  into.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  into.identityKnown = true;
}

}  // namespace

Handle standardInput() noexcept { return STDIN_FILENO; }
Handle standardOutput() noexcept { return STDOUT_FILENO; }
Handle standardError() noexcept { return STDERR_FILENO; }

void openClosedStandardHandles() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {  // only when a lower one was taken meanwhile
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

Handle openFile(const std::string& name, Access access, OpenOptions options) {
  int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
  // Files to write are opened without waiting, so that a pipe without a
  // reader fails at once; a regular file is made blocking again
  // (makeBlocking) once its kind is known.
  if (access != Access::read) flags |= O_NONBLOCK;
  if (options.create) flags |= O_CREAT;
  if (options.append) flags |= O_APPEND;
  return access == Access::read ? openRetrying(name, flags) : openForWriting(name, flags);
}

Handle openTemporaryFile() noexcept {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
#ifdef O_TMPFILE
  for (;;) {
    const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EINTR) break;  // no such files here: a named one, unlinked at once
  }
#endif
  char name[4096];
  const int length = std::snprintf(name, sizeof name, "%s/tle2orbel-XXXXXX", folder);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof name) return noHandle;
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) return noHandle;
  ::unlink(name);
  return fd;
}

Handle duplicate(Handle handle) noexcept { return ::fcntl(fdOf(handle), F_DUPFD_CLOEXEC, 3); }

bool closeHandle(Handle handle) noexcept { return ::close(fdOf(handle)) == 0 || errno == EINTR; }

void closeKeepingError(Handle handle) noexcept {
  const int saved = errno;
  ::close(fdOf(handle));
  errno = saved;
}

std::int64_t readSome(Handle handle, void* into, std::size_t count) noexcept {
  const int fd = fdOf(handle);
  const ssize_t n = ::read(fd, into, count);
  if (n >= 0) return n;
  // A signal while a pipe keeps the program waiting: a stop, or another
  // one (a resize, a continue) for the caller to look at.
  if (errno == EINTR) return stopRequested() != 0 ? readStopped : readInterrupted;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return readFailed;
  // Left non-blocking by another program: wait for a byte, or the end.
  return waitUnlessStopped(fd, POLLIN) == Wait::stopped ? readStopped : readInterrupted;
}

std::int64_t readAt(Handle handle, void* into, std::size_t count, std::uint64_t offset) noexcept {
  for (;;) {
    const ssize_t n = ::pread(fdOf(handle), into, count, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::int64_t writeSome(Handle handle, const void* bytes, std::size_t count) noexcept {
  const QuietPipe quiet;  // a reader that left is a failed write, not the end
  const int fd = fdOf(handle);
  for (;;) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return n;
    // A pipe whose reader does not read: room, or a stop request.
    const Wait room = waitUnlessStopped(fd, POLLOUT);
    if (room == Wait::stopped) return writeStopped;
    if (room == Wait::failed) return -1;
  }
}

void writeAll(Handle handle, std::string_view bytes, int roomWaitMs) noexcept {
  const int fd = fdOf(handle);
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitFor(fd, POLLOUT, roomWaitMs) != Wait::ready) return;
      continue;
    }
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

bool truncate(Handle handle, std::uint64_t length) noexcept {
  for (;;) {
    if (::ftruncate(fdOf(handle), static_cast<off_t>(length)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void makeBlocking(Handle handle) noexcept {
  const int fd = fdOf(handle);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool readableNow(Handle handle) noexcept { return waitFor(fdOf(handle), POLLIN, 0) != Wait::timedOut; }

bool status(Handle handle, FileStatus& into) noexcept {
  struct stat st {};
  if (::fstat(fdOf(handle), &st) != 0) return false;
  fill(st, into);
  return true;
}

bool statusOf(const std::string& name, FileStatus& into) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  fill(st, into);
  return true;
}

std::string_view folderOf(std::string_view name) noexcept {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return name.substr(0, slash == 0 ? 1 : slash);
}

bool isFolder(const std::string& name) {
  FileStatus st;
  return statusOf(name, st) && st.kind == FileKind::folder;
}

bool removeFile(const std::string& name) noexcept { return ::unlink(name.c_str()) == 0; }

LockOutcome lockExclusive(Handle handle) noexcept {
  for (;;) {
    if (::flock(fdOf(handle), LOCK_EX | LOCK_NB) == 0) return LockOutcome::locked;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockOutcome::heldByAnother : LockOutcome::unsupported;
  }
}

void unlock(Handle handle) noexcept { ::flock(fdOf(handle), LOCK_UN); }

}  // namespace tle::platform
