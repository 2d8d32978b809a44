#include <new>

#include "platform/win32_internal.h"
#include "platform/worker_thread.h"

namespace tle::platform {

namespace {

DWORD WINAPI run(void* work) {
  const WorkerThread::Work& w = *static_cast<const WorkerThread::Work*>(work);
  w.work(w.argument);
  return 0;
}

struct Native {
  SRWLOCK lock;
  CONDITION_VARIABLE changed;
};
static_assert(sizeof(Native) <= 96 && alignof(Native) <= 16, "the lock fits ThreadLock");

Native& nativeOf(unsigned char* storage) { return *std::launder(reinterpret_cast<Native*>(storage)); }

}  // namespace

WorkerThread::~WorkerThread() { join(); }

// No signal reaches a thread on Windows: a stop request comes on a thread
// of the system's own (win32_stop_requests.cpp).
bool WorkerThread::start(void (*work)(void*), void* argument, std::size_t stackSize) noexcept {
  if (started_) return false;
  work_ = Work{work, argument};
  const HANDLE thread = CreateThread(nullptr, stackSize, run, &work_, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  native_ = reinterpret_cast<std::uintptr_t>(thread);
  started_ = true;
  return true;
}

void WorkerThread::join() noexcept {
  if (!started_) return;
  const HANDLE thread = reinterpret_cast<HANDLE>(native_);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  started_ = false;
}

ThreadLock::ThreadLock() noexcept { new (native_) Native{SRWLOCK_INIT, CONDITION_VARIABLE_INIT}; }

void ThreadLock::lock() noexcept { AcquireSRWLockExclusive(&nativeOf(native_).lock); }
void ThreadLock::unlock() noexcept { ReleaseSRWLockExclusive(&nativeOf(native_).lock); }
void ThreadLock::wait() noexcept {
  SleepConditionVariableSRW(&nativeOf(native_).changed, &nativeOf(native_).lock, INFINITE, 0);
}
void ThreadLock::wakeAll() noexcept { WakeAllConditionVariable(&nativeOf(native_).changed); }

void pauseBriefly() noexcept { Sleep(0); }

}  // namespace tle::platform
