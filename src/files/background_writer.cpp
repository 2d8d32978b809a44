/*
 * Passes gathered blocks to one thread and takes the result back through one set of fields guarded
 * by lock_. begin() fills them and sets pending_; the thread copies them, writes without the lock,
 * stores outcome_ and clears pending_, which finish() waits for. Both directions share one
 * condition variable, so each waiter rechecks its own flags. A finish() belongs between two
 * begin() calls, since begin() overwrites the fields without waiting.
 */
#include "files/background_writer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "files/held_blocks.h"

namespace tle {

namespace {

// The thread's stack: it only loops over write requests.
constexpr std::size_t stackSize = 64 * 1024;

}  // namespace

BackgroundWriter::~BackgroundWriter() {
  if (!started_) return;
  pthread_mutex_lock(&lock_);
  ending_ = true;
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&lock_);
  pthread_join(thread_, nullptr);
}

bool BackgroundWriter::begin(int fd, const char* bytes, std::size_t length, const std::size_t* blockEnds,
                             std::size_t blocks, long long wholeBefore, bool cutBack) {
  if (!started_) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, stackSize);
    // Every signal blocked in the new thread: it inherits the mask in force here.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved);
    const int made = pthread_create(&thread_, &attributes, &BackgroundWriter::run, this);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    pthread_attr_destroy(&attributes);
    if (made != 0) return false;
    started_ = true;
  }
  // Comes before pending_ is set, so the thread's inFlightEnded() cannot run ahead of it.
  startInFlight();
  pthread_mutex_lock(&lock_);
  fd_ = fd;
  bytes_ = bytes;
  length_ = length;
  blockEnds_ = blockEnds;
  blocks_ = blocks;
  wholeBefore_ = wholeBefore;
  cutBack_ = cutBack;
  pending_ = true;
  pthread_cond_broadcast(&changed_);
  pthread_mutex_unlock(&lock_);
  busy_ = true;
  return true;
}

BlockRequests BackgroundWriter::finish() {
  pthread_mutex_lock(&lock_);
  while (pending_) pthread_cond_wait(&changed_, &lock_);
  const BlockRequests outcome = outcome_;
  pthread_mutex_unlock(&lock_);
  busy_ = false;
  inFlightTaken();
  return outcome;
}

void* BackgroundWriter::run(void* self) {
  static_cast<BackgroundWriter*>(self)->writeHandOver();
  return nullptr;
}

void BackgroundWriter::writeHandOver() {
  pthread_mutex_lock(&lock_);
  for (;;) {
    while (!pending_ && !ending_) pthread_cond_wait(&changed_, &lock_);
    // Pending work goes before ending: a hand-over still out when the destructor sets ending_ is
    // written first.
    if (!pending_) break;
    const int fd = fd_;
    const char* bytes = bytes_;
    const std::size_t length = length_;
    const std::size_t* blockEnds = blockEnds_;
    const std::size_t blocks = blocks_;
    const long long wholeBefore = wholeBefore_;
    const bool cutBack = cutBack_;
    pthread_mutex_unlock(&lock_);

    auto write = [fd](const char* at, std::size_t count) {
      ssize_t n;
      do {
        n = ::write(fd, at, count);
      } while (n < 0 && errno == EINTR);
      return n;
    };
    const BlockRequests outcome = writeBlockRequests(write, bytes, length, blockEnds, blocks);
    // With wholeBefore 1000, block ends 300 and 600 and 450 bytes done, one block is whole: the
    // file stands at 1450 and is cut to 1300. Had the writing stopped at 300, there would be
    // nothing to cut.
    if (!outcome.complete() && cutBack) {
      // Whole blocks in the file from this moment on, whatever ends the program.
      const long long whole =
          wholeBefore + static_cast<long long>(outcome.whole == 0 ? 0 : blockEnds[outcome.whole - 1]);
      if (static_cast<long long>(outcome.done) + wholeBefore != whole) {
        while (::ftruncate(fd, static_cast<off_t>(whole)) != 0 && errno == EINTR) {
        }
      }
    }
    // Must precede clearing pending_, which lets finish() go on to inFlightTaken().
    inFlightEnded(!outcome.complete());

    pthread_mutex_lock(&lock_);
    outcome_ = outcome;
    pending_ = false;
    pthread_cond_broadcast(&changed_);
  }
  pthread_mutex_unlock(&lock_);
}

}  // namespace tle
