#include "platform/worker_thread.h"

#include <gtest/gtest.h>

namespace tle::platform {
namespace {

struct HandOver {
  ThreadLock lock;
  int given = 0;
  int taken = 0;
  bool ending = false;
};

// The worker takes each value under the lock and waits for the next, as
// the background writer waits for its hand-overs.
void take(void* argument) {
  HandOver& h = *static_cast<HandOver*>(argument);
  h.lock.lock();
  for (;;) {
    while (h.given == h.taken && !h.ending) h.lock.wait();
    if (h.given == h.taken) break;
    h.taken = h.given;
    h.lock.wakeAll();
  }
  h.lock.unlock();
}

TEST(WorkerThreadTest, HandsOverUnderTheLockAndEndsWhenJoined) {
  HandOver h;
  WorkerThread thread;
  ASSERT_TRUE(thread.start(take, &h, 64 * 1024));
  EXPECT_TRUE(thread.started());
  EXPECT_FALSE(thread.start(take, &h, 64 * 1024));  // one thread at a time
  for (int value = 1; value <= 100; ++value) {
    h.lock.lock();
    h.given = value;
    h.lock.wakeAll();
    while (h.taken != value) h.lock.wait();
    h.lock.unlock();
  }
  h.lock.lock();
  h.ending = true;
  h.lock.wakeAll();
  h.lock.unlock();
  thread.join();
  EXPECT_FALSE(thread.started());
  EXPECT_EQ(h.taken, 100);
}

}  // namespace
}  // namespace tle::platform
