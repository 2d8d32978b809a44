// A stand-in for the C library's write() and nanosleep(), loaded into the
// program under test with LD_PRELOAD, that catches the writer thread of
// gathered blocks (files/background_writer.h) in the middle of a hand-over
// and makes the program take a fault there. With TLE_STALL_HANDOVER=1 in
// the environment:
//
//   the first write made by a thread other than the program's first one
//   (the writer thread is the only other) takes half of its bytes, writes
//   the count it was asked for into the file "stalled-handover" of the
//   current folder, sends SIGSEGV to the first thread, and returns only
//   once that thread, in its fault handler, waits for the hand-over: the
//   handler's wait sleeps (nanosleep) between its looks. The writer then
//   writes the rest of the hand-over, as after any short write.
//
// A handler that does not wait for the hand-over writes the blocks
// gathered since before it, and ends the program with the writer still
// held here: the file then ends with the hand-over's first half and those
// blocks. Every other call goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using SleepFunction = int (*)(const timespec*, timespec*);

enum State : int { armed, held, released };
std::atomic<int> state{armed};

bool enabled() {
  const char* setting = getenv("TLE_STALL_HANDOVER");
  return setting != nullptr && strcmp(setting, "1") == 0;
}

bool onFirstThread() { return syscall(SYS_gettid) == getpid(); }

WriteFunction realWrite() { return reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write")); }
SleepFunction realSleep() { return reinterpret_cast<SleepFunction>(dlsym(RTLD_NEXT, "nanosleep")); }

void report(size_t count) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%zu\n", count);
  const int fd = open("stalled-handover", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  realWrite()(fd, text, static_cast<size_t>(length));
  close(fd);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  int expected = armed;
  if (count < 2 || !enabled() || onFirstThread() || !state.compare_exchange_strong(expected, held))
    return realWrite()(fd, bytes, count);
  const ssize_t written = realWrite()(fd, bytes, count / 2);
  report(count);
  syscall(SYS_tgkill, getpid(), getpid(), SIGSEGV);
  const timespec pause{0, 1000000};
  while (state.load() != released) realSleep()(&pause, nullptr);
  return written;
}

extern "C" int nanosleep(const timespec* duration, timespec* left) {
  if (onFirstThread() && state.load() == held) state.store(released);
  return realSleep()(duration, left);
}
