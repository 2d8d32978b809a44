#include "console/display.h"

#include <algorithm>

#include "platform/file_handle.h"

namespace tle {

void FdSink::write(std::string_view bytes) { platform::writeAll(handle_, bytes); }

HeldSink::HeldSink(OutputSink& out) : out_(out) { held_.reserve(memoryHold); }

HeldSink::~HeldSink() {
  if (file_ != platform::noHandle) platform::closeHandle(file_);
}

void HeldSink::write(std::string_view bytes) {
  if (released_) {
    out_.write(bytes);
    return;
  }
  if (held_.size() + bytes.size() <= memoryHold) {
    held_.append(bytes);  // in the room set aside: no memory is asked for
    return;
  }
  if (spill()) {
    if (bytes.size() <= memoryHold) {
      held_.append(bytes);
      return;
    }
    // Larger than the room in memory: straight into the file.
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::int64_t n = platform::writeSome(file_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    fileLength_ += done;
    if (done == bytes.size()) return;
    bytes.remove_prefix(done);
  }
  // No file to hold the rest: what is held goes out now, and from here on
  // every byte as it comes.
  release();
  out_.write(bytes);
}

bool HeldSink::spill() {
  if (held_.empty()) return true;
  if (file_ == platform::noHandle) {
    file_ = platform::openTemporaryFile();
    if (file_ == platform::noHandle) return false;
  }
  std::size_t done = 0;
  while (done < held_.size()) {
    const std::int64_t n = platform::writeSome(file_, held_.data() + done, held_.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  fileLength_ += done;
  held_.erase(0, done);  // what the file did not take stays, in order, before the rest
  return held_.empty();
}

void HeldSink::release() {
  if (released_) return;
  released_ = true;
  char chunk[16384];
  for (std::uint64_t at = 0; at < fileLength_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, fileLength_ - at));
    const std::int64_t got = platform::readAt(file_, chunk, want, at);
    if (got <= 0) break;
    out_.write(std::string_view(chunk, static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  if (!held_.empty()) out_.write(held_);
  std::string().swap(held_);
  if (file_ != platform::noHandle) platform::closeHandle(file_);
  file_ = platform::noHandle;
  fileLength_ = 0;
}

}  // namespace tle
