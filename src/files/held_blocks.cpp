#include "files/held_blocks.h"

#include <atomic>
#include <string_view>

#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "platform/worker_thread.h"

namespace tle {

namespace {

// The length is taken by an exchange, so that a second signal arriving
// while the first one's handler writes finds nothing more to write.
std::atomic<platform::Handle> heldHandle{platform::noHandle};
std::atomic<const char*> heldBytes{nullptr};
std::atomic<std::size_t> heldLength{0};

// The background writer's hand-over: none, being written, or failed.
enum InFlight : int { noneInFlight, beingWritten, failedInFlight };
std::atomic<int> inFlight{noneInFlight};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<platform::Handle>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

}  // namespace

void holdBlocks(platform::Handle handle, const char* bytes, std::size_t length) noexcept {
  // Nothing is held while the file and the bytes change, and the bytes are
  // in place before their length shows.
  heldLength.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  heldHandle.store(handle, std::memory_order_relaxed);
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
  while ((handedOver = inFlight.load(std::memory_order_seq_cst)) == beingWritten) platform::pauseBriefly();
  if (handedOver == failedInFlight) {
    heldLength.store(0, std::memory_order_relaxed);
    return;
  }
  std::size_t length = heldLength.exchange(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const char* bytes = heldBytes.load(std::memory_order_relaxed);
  const platform::Handle handle = heldHandle.load(std::memory_order_relaxed);
  if (bytes == nullptr || handle == platform::noHandle) return;
  const platform::SystemError saved = platform::lastError();
  // What the file takes no more stays unwritten; a regular file never asks
  // to wait for room.
  platform::writeAll(handle, std::string_view(bytes, length), 0);
  platform::setLastError(saved);
}

Handover::Handover() noexcept {
  heldLength.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace tle
