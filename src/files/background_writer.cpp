#include "files/background_writer.h"

#include "files/held_blocks.h"
#include "platform/file_handle.h"

namespace tle {

namespace {

// The thread's stack: it only loops over write requests.
constexpr std::size_t stackSize = 64 * 1024;

}  // namespace

BackgroundWriter::~BackgroundWriter() {
  if (!thread_.started()) return;
  lock_.lock();
  ending_ = true;
  lock_.wakeAll();
  lock_.unlock();
  thread_.join();
}

bool BackgroundWriter::begin(platform::Handle handle, const char* bytes, std::size_t length,
                             const std::size_t* blockEnds, std::size_t blocks, std::uint64_t wholeBefore,
                             bool cutBack) {
  if (!thread_.started() && !thread_.start(&BackgroundWriter::run, this, stackSize)) return false;
  startInFlight();
  lock_.lock();
  handle_ = handle;
  bytes_ = bytes;
  length_ = length;
  blockEnds_ = blockEnds;
  blocks_ = blocks;
  wholeBefore_ = wholeBefore;
  cutBack_ = cutBack;
  pending_ = true;
  lock_.wakeAll();
  lock_.unlock();
  busy_ = true;
  return true;
}

BlockRequests BackgroundWriter::finish() {
  lock_.lock();
  while (pending_) lock_.wait();
  const BlockRequests outcome = outcome_;
  lock_.unlock();
  busy_ = false;
  inFlightTaken();
  return outcome;
}

void BackgroundWriter::run(void* self) { static_cast<BackgroundWriter*>(self)->writeHandOver(); }

void BackgroundWriter::writeHandOver() {
  lock_.lock();
  for (;;) {
    while (!pending_ && !ending_) lock_.wait();
    if (!pending_) break;
    const platform::Handle handle = handle_;
    const char* bytes = bytes_;
    const std::size_t length = length_;
    const std::size_t* blockEnds = blockEnds_;
    const std::size_t blocks = blocks_;
    const std::uint64_t wholeBefore = wholeBefore_;
    const bool cutBack = cutBack_;
    lock_.unlock();

    auto write = [handle](const char* at, std::size_t count) { return platform::writeSome(handle, at, count); };
    const BlockRequests outcome = writeBlockRequests(write, bytes, length, blockEnds, blocks);
    if (!outcome.complete() && cutBack) {
      // Whole blocks in the file from this moment on, whatever ends the program.
      const std::uint64_t whole = wholeBefore + (outcome.whole == 0 ? 0 : blockEnds[outcome.whole - 1]);
      if (outcome.done + wholeBefore != whole) platform::truncate(handle, whole);
    }
    inFlightEnded(!outcome.complete());

    lock_.lock();
    outcome_ = outcome;
    pending_ = false;
    lock_.wakeAll();
  }
  lock_.unlock();
}

}  // namespace tle
