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
// stack; when no thread can be made, begin() says so and the file table
// writes the blocks itself.
#pragma once

#include <pthread.h>

#include <cerrno>
#include <cstddef>

namespace tle {

// What writing gathered blocks in as few requests as the file takes left:
// the bytes that reached the file, the whole blocks among them, and why it
// stopped before the end (a refused request's errno, or a request cut
// short inside a block).
struct BlockRequests {
  std::size_t done = 0;
  std::size_t whole = 0;
  int failure = 0;
  bool cutShort = false;
  bool complete() const { return failure == 0 && !cutShort; }
};

// The requests for `length` bytes of which blockEnds[0 .. blocks - 1] are
// the ends of whole blocks (bytes after the last are the pieces of an
// unfinished block, a request of their own): each request the rest of the
// bytes, until they are all written, a request fails, or one is cut short
// anywhere but where a block ends. `write` is write(2) or a stand-in with
// its contract (EINTR already retried).
template <typename Write>
BlockRequests writeBlockRequests(Write write, const char* bytes, std::size_t length, const std::size_t* blockEnds,
                                 std::size_t blocks) {
  BlockRequests r;
  while (r.done < length) {
    const auto n = write(bytes + r.done, length - r.done);
    if (n < 0) {
      r.failure = errno;
      return r;
    }
    r.done += static_cast<std::size_t>(n);
    while (r.whole < blocks && blockEnds[r.whole] <= r.done) ++r.whole;
    if (r.done < length && (n == 0 || r.whole == 0 || blockEnds[r.whole - 1] != r.done)) {
      r.cutShort = true;
      return r;
    }
  }
  return r;
}

class BackgroundWriter {
 public:
  BackgroundWriter() = default;
  ~BackgroundWriter();  // waits for the hand-over and ends the thread
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Starts writing the blocks to fd, a regular file; the bytes and ends
  // stay unchanged until finish(). False, having written nothing, when no
  // thread could be made. After a failure the file is cut back to
  // `wholeBefore` + the end of the last whole block written (when
  // `cutBack`), so that it holds whole blocks however the program ends.
  bool begin(int fd, const char* bytes, std::size_t length, const std::size_t* blockEnds, std::size_t blocks,
             long long wholeBefore, bool cutBack);
  bool busy() const { return busy_; }
  // Waits for the hand-over to be written and gives its outcome.
  BlockRequests finish();

 private:
  static void* run(void* self);
  void writeHandOver();

  pthread_t thread_{};
  bool started_ = false;
  bool busy_ = false;  // a hand-over is out (the conversion's thread's view)
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
  // Under lock_:
  bool pending_ = false;  // handed over, not yet written
  bool ending_ = false;
  int fd_ = -1;
  const char* bytes_ = nullptr;
  std::size_t length_ = 0;
  const std::size_t* blockEnds_ = nullptr;
  std::size_t blocks_ = 0;
  long long wholeBefore_ = 0;
  bool cutBack_ = false;
  BlockRequests outcome_;
};

}  // namespace tle
