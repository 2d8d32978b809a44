#include "files/held_blocks.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tle {

namespace {

// The length is taken by an exchange, so that a second signal arriving
// while the first one's handler writes finds nothing more to write.
std::atomic<int> heldFd{-1};
std::atomic<const char*> heldBytes{nullptr};
std::atomic<std::size_t> heldLength{0};

// The background writer's hand-over: none, being written, or failed.
enum InFlight : int { noneInFlight, beingWritten, failedInFlight };
std::atomic<int> inFlight{noneInFlight};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

}  // namespace

void holdBlocks(int fd, const char* bytes, std::size_t length) noexcept {
  // Nothing is held while the file and the bytes change, and the bytes are
  // in place before their length shows.
  heldLength.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  heldFd.store(fd, std::memory_order_relaxed);
  heldBytes.store(bytes, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  heldLength.store(length, std::memory_order_relaxed);
}

void startInFlight() noexcept { inFlight.store(beingWritten, std::memory_order_seq_cst); }
void inFlightEnded(bool failed) noexcept {
  inFlight.store(failed ? failedInFlight : noneInFlight, std::memory_order_seq_cst);
}
void inFlightTaken() noexcept { inFlight.store(noneInFlight, std::memory_order_seq_cst); }

void writeHeldBlocks() noexcept {
  int handedOver;
  while ((handedOver = inFlight.load(std::memory_order_seq_cst)) == beingWritten) {
    const timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
  }
  if (handedOver == failedInFlight) {
    heldLength.store(0, std::memory_order_relaxed);
    return;
  }
  std::size_t length = heldLength.exchange(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const char* bytes = heldBytes.load(std::memory_order_relaxed);
  const int fd = heldFd.load(std::memory_order_relaxed);
  if (bytes == nullptr || fd < 0) return;
  const int savedErrno = errno;
  while (length > 0) {
    ssize_t done = ::write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;  // what the file takes no more stays unwritten
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
  errno = savedErrno;
}

Handover::Handover() noexcept {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved_);
  heldLength.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

Handover::~Handover() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace tle
