// A stand-in for the C library's write() and close(), loaded into the
// program under test with LD_PRELOAD, that makes one file fail the way a
// failing disk or a network file system does. Configured by the
// environment:
//
//   TLE_FAIL_FILE=ORBEL.KEL     the file's name (the last part of its path)
//   TLE_FAIL_WRITE_AT=N         the first write that would carry the file
//                               past byte N writes only up to N, and the
//                               write after it fails with EIO; later
//                               writes succeed again
//   TLE_FAIL_ERROR=ENOSPC       that failure's error number instead of EIO:
//                               EIO, ENOSPC, EDQUOT or EFBIG
//   TLE_SHORT_WRITES=N          every write of the file takes at most N
//                               bytes, as write() may at any time; none
//                               fails
//   TLE_FAIL_CLOSE=1            the first close of the file fails with EIO
//                               (the descriptor is closed all the same, as
//                               Linux does)
//
// Every other descriptor is left to the C library.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);

// 1 when fd is the file named by TLE_FAIL_FILE.
bool isTheFile(int fd) {
  const char* name = getenv("TLE_FAIL_FILE");
  if (name == nullptr || *name == '\0') return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* last = strrchr(path, '/');
  return last != nullptr && strcmp(last + 1, name) == 0;
}

// The error number the failing write gives.
int failureError() {
  const char* name = getenv("TLE_FAIL_ERROR");
  if (name == nullptr) return EIO;
  if (strcmp(name, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(name, "EDQUOT") == 0) return EDQUOT;
  if (strcmp(name, "EFBIG") == 0) return EFBIG;
  return EIO;
}

enum class WriteFailure { armed, next, spent };
WriteFailure writeFailure = WriteFailure::armed;
bool closeFailed = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  static WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  const char* shortWrites = getenv("TLE_SHORT_WRITES");
  if (shortWrites != nullptr && isTheFile(fd)) {
    const long long most = atoll(shortWrites);
    if (most > 0 && static_cast<long long>(count) > most) count = static_cast<size_t>(most);
  }
  const char* at = getenv("TLE_FAIL_WRITE_AT");
  if (at != nullptr && writeFailure != WriteFailure::spent && isTheFile(fd)) {
    if (writeFailure == WriteFailure::next) {
      writeFailure = WriteFailure::spent;
      errno = failureError();
      return -1;
    }
    struct stat st {};
    const long long limit = atoll(at);
    if (fstat(fd, &st) == 0 && st.st_size + static_cast<long long>(count) > limit) {
      writeFailure = WriteFailure::next;
      const long long room = limit - st.st_size;
      if (room <= 0) {
        writeFailure = WriteFailure::spent;
        errno = failureError();
        return -1;
      }
      return real(fd, bytes, static_cast<size_t>(room));
    }
  }
  return real(fd, bytes, count);
}

extern "C" int close(int fd) {
  static CloseFunction real = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
  const char* failing = getenv("TLE_FAIL_CLOSE");
  const bool fails = failing != nullptr && !closeFailed && isTheFile(fd);
  int closed = real(fd);
  if (fails && closed == 0) {
    closeFailed = true;
    errno = EIO;
    return -1;
  }
  return closed;
}
