#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstring>
#include <new>

#include "platform/worker_thread.h"

namespace tle::platform {

namespace {

void* run(void* work) {
  const WorkerThread::Work& w = *static_cast<const WorkerThread::Work*>(work);
  w.work(w.argument);
  return nullptr;
}

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

}  // namespace

WorkerThread::~WorkerThread() { join(); }

bool WorkerThread::start(void (*work)(void*), void* argument, std::size_t stackSize) noexcept {
  if (started_) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, stackSize);
  work_ = Work{work, argument};
  // Every signal blocked in the new thread: it inherits the mask in force here.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  pthread_t thread{};
  const int made = pthread_create(&thread, &attributes, run, &work_);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  pthread_attr_destroy(&attributes);
  if (made != 0) return false;
  native_ = 0;
  std::memcpy(&native_, &thread, sizeof thread);
  started_ = true;
  return true;
}

void WorkerThread::join() noexcept {
  if (!started_) return;
  pthread_t thread{};
  std::memcpy(&thread, &native_, sizeof thread);
  pthread_join(thread, nullptr);
  started_ = false;
}

namespace {

struct Native {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
};
static_assert(sizeof(Native) <= 96 && alignof(Native) <= 16, "the lock fits ThreadLock");

Native& nativeOf(unsigned char* storage) { return *std::launder(reinterpret_cast<Native*>(storage)); }

}  // namespace

// Initialised as a static one is: nothing to destroy.
ThreadLock::ThreadLock() noexcept { new (native_) Native{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER}; }

void ThreadLock::lock() noexcept { pthread_mutex_lock(&nativeOf(native_).mutex); }
void ThreadLock::unlock() noexcept { pthread_mutex_unlock(&nativeOf(native_).mutex); }
void ThreadLock::wait() noexcept { pthread_cond_wait(&nativeOf(native_).changed, &nativeOf(native_).mutex); }
void ThreadLock::wakeAll() noexcept { pthread_cond_broadcast(&nativeOf(native_).changed); }

void pauseBriefly() noexcept {
  const timespec pause{0, 100000};
  nanosleep(&pause, nullptr);
}

}  // namespace tle::platform
