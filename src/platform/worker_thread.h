// A thread of the program's own, for work behind the conversion (the
// background writer, files/background_writer.h).
//
// It starts with every signal blocked, so that they all reach the
// conversion's thread, and with a small stack. It and the conversion meet
// under a ThreadLock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tle::platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();  // joins a thread still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs work(argument) on a new thread with a stack of stackSize bytes;
  // false when no thread could be made.
  bool start(void (*work)(void*), void* argument, std::size_t stackSize) noexcept;
  // Waits for the work to return.
  void join() noexcept;
  bool started() const { return started_; }

  // What the new thread runs.
  struct Work {
    void (*work)(void*) = nullptr;
    void* argument = nullptr;
  };

 private:
  Work work_;
  std::uintptr_t native_ = 0;  // the system's name of the thread
  bool started_ = false;
};

// A lock between the program's threads, with a wait for a change made
// under it:
//   lock.lock(); while (!ready) lock.wait(); ... lock.unlock();
//   lock.lock(); ready = true; lock.wakeAll(); lock.unlock();
class ThreadLock {
 public:
  ThreadLock() noexcept;
  ~ThreadLock() = default;
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;

  void lock() noexcept;
  void unlock() noexcept;
  // Held: lets the lock go until a wakeAll, and holds it again.
  void wait() noexcept;
  // Ends every wait; call with the lock held.
  void wakeAll() noexcept;

 private:
  alignas(16) unsigned char native_[96];  // the system's lock and its condition
};

// Gives the processor up for about a tenth of a millisecond.
// Async-signal-safe.
void pauseBriefly() noexcept;

}  // namespace tle::platform
