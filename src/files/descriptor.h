// An owned file descriptor: closed when its owner goes, unless release()
// handed it on first. It moves and never copies, so exactly one owner
// closes it.
//
//   Descriptor fd(::open(path, O_RDONLY));
//   if (!fd.valid()) raiseError(...);      // nothing to close
//   if (::fstat(fd.get(), &st) != 0) raiseError(...);  // closed on the way out
//   slot.handle = fd.release();            // the slot owns it from here
#pragma once

namespace tle {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it; this object then owns none.
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (a failed close is not reported) and takes fd.
  // errno is kept, so that a failure can still be read after the close.
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace tle
