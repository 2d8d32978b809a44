// Whole blocks gathered for the output file and not yet handed to the
// operating system, kept where the handler of a signal that ends the
// program can reach them (the one thing that may write them out of turn).
//
// The file table holds the bytes of every block it has gathered whole
// (hold), and hands them over itself while a Handover lives: from its
// start no signal handler runs and nothing is held, so a handler never
// writes a byte that the program writes too. A signal that ends the program
// between two handovers writes the held blocks with writeHeldBlocks and
// nothing of a block that is only partly formed, so the file then ends
// with whole blocks, as it would if every block had been written on its
// own.
//
// This is program-wide state by nature: a signal handler can reach nothing
// else. One gathering file at a time holds blocks; a newer hold replaces
// the older one.
#pragma once

#include <cstddef>

#include "platform/file_handle.h"
#include "platform/stop_requests.h"

namespace tle {

// The first `length` bytes at `bytes` are whole blocks for the file
// `handle`. `bytes` stays valid and unchanged up to `length` until the
// next hold or Handover.
void holdBlocks(platform::Handle handle, const char* bytes, std::size_t length) noexcept;

// Writes the held blocks to their file, once, and holds nothing after.
// Blocks handed to the background writer go first: it waits until they are
// written, and writes nothing when their writing failed (the run would
// have ended there). Async-signal-safe: only platform::writeAll,
// platform::pauseBriefly and lock-free atomics.
void writeHeldBlocks() noexcept;

// The background writer's hand-over (background_writer.h), for
// writeHeldBlocks: begun (before the thread may write), ended by the
// thread (failed or not), and its outcome taken by the file table.
void startInFlight() noexcept;
void inFlightEnded(bool failed) noexcept;
void inFlightTaken() noexcept;

// While it lives: every signal that can be blocked is blocked
// (platform::SignalsHeld), and nothing is held. A signal that came
// meanwhile is delivered when it ends.
class Handover {
 public:
  Handover() noexcept;
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

 private:
  platform::SignalsHeld held_;
};

}  // namespace tle
