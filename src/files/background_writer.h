// The gathered whole blocks of a regular file written on a thread of their
// own while the conversion composes the next ones, one hand-over at a time.
//
// A hand-over is written with exactly the requests the file table makes
// when it writes gathered blocks itself (BlockRequests): the same bytes in
// the same order, stopping where it would stop. Its outcome is taken back
// by the file table at the next point where the file must be up to date
// (the next hand-over, a flush, a message, the end), which then counts the
// blocks and reports a failure as if the write had just been made. Until
// then nothing of the hand-over is known to have reached the file.
//
// The thread exists from the first hand-over to the writer's end, with
// every signal blocked (they all reach the conversion's thread) and a small
// stack (platform/worker_thread.h); when no thread can be made, begin()
// says so and the file table writes the blocks itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "platform/worker_thread.h"

namespace tle {

// What writing gathered blocks in as few requests as the file takes left:
// the bytes that reached the file, the whole blocks among them, and why it
// stopped before the end: a refused request's error number, a request that
// took no byte at all, or a stop requested while it waited for room.
struct BlockRequests {
  std::size_t done = 0;
  std::size_t whole = 0;
  platform::SystemError failure = 0;
  bool cutShort = false;
  bool stopped = false;
  bool complete() const { return failure == 0 && !cutShort && !stopped; }
};

// The requests for `length` bytes of which blockEnds[0 .. blocks - 1] are
// the ends of whole blocks (bytes after the last are the pieces of an
// unfinished block): each request the rest of the bytes, until they are
// all written or a request fails. A request that takes fewer bytes than
// asked is no failure (a signal, a pipe with little room, a file about to
// reach a limit): the next one goes on from where it stopped, and a limit
// or a full disk then fails with its own error number. `write` is
// platform::writeSome or a stand-in with its contract (-1 and
// platform::lastError for a failure, platform::writeStopped).
template <typename Write>
BlockRequests writeBlockRequests(Write write, const char* bytes, std::size_t length, const std::size_t* blockEnds,
                                 std::size_t blocks) {
  BlockRequests r;
  while (r.done < length) {
    const auto n = write(bytes + r.done, length - r.done);
    if (n < 0) {
      if (n == platform::writeStopped) {
        r.stopped = true;
      } else {
        r.failure = platform::lastError();
      }
      break;
    }
    if (n == 0) {  // no byte taken, and no reason given: no room
      r.cutShort = true;
      break;
    }
    r.done += static_cast<std::size_t>(n);
  }
  while (r.whole < blocks && blockEnds[r.whole] <= r.done) ++r.whole;
  return r;
}

class BackgroundWriter {
 public:
  BackgroundWriter() = default;
  ~BackgroundWriter();  // waits for the hand-over and ends the thread
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Starts writing the blocks to `handle`, a regular file; the bytes and
  // ends stay unchanged until finish(). False, having written nothing, when
  // no thread could be made. After a failure the file is cut back to
  // `wholeBefore` + the end of the last whole block written (when
  // `cutBack`), so that it holds whole blocks however the program ends.
  bool begin(platform::Handle handle, const char* bytes, std::size_t length, const std::size_t* blockEnds,
             std::size_t blocks, std::uint64_t wholeBefore, bool cutBack);
  bool busy() const { return busy_; }
  // Waits for the hand-over to be written and gives its outcome.
  BlockRequests finish();

 private:
  static void run(void* self);
  void writeHandOver();

  bool busy_ = false;  // a hand-over is out (the conversion's thread's view)
  platform::ThreadLock lock_;
  // Under lock_:
  bool pending_ = false;  // handed over, not yet written
  bool ending_ = false;
  platform::Handle handle_ = platform::noHandle;
  const char* bytes_ = nullptr;
  std::size_t length_ = 0;
  const std::size_t* blockEnds_ = nullptr;
  std::size_t blocks_ = 0;
  std::uint64_t wholeBefore_ = 0;
  bool cutBack_ = false;
  BlockRequests outcome_;
  platform::WorkerThread thread_;  // last: it ends before what it reads goes
};

}  // namespace tle
