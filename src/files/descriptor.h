// An owned open file (a platform::Handle: a POSIX file descriptor, a
// Windows HANDLE): closed when its owner goes, unless release() handed it
// on first. It moves and never copies, so exactly one owner closes it.
//
//   Descriptor fd(platform::openFile(path, platform::Access::read));
//   if (!fd.valid()) raiseFailure(...);                 // nothing to close
//   if (!platform::status(fd.get(), st)) raiseFailure(...);  // closed on the way out
//   slot.handle = fd.release();                         // the slot owns it from here
#pragma once

#include "platform/file_handle.h"

namespace tle {

class Descriptor {
 public:
  using Handle = platform::Handle;

  Descriptor() = default;
  explicit Descriptor(Handle handle) noexcept : handle_(handle) {}
  Descriptor(Descriptor&& other) noexcept : handle_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  Handle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != platform::noHandle; }
  // Gives the handle up without closing it; this object then owns none.
  Handle release() noexcept {
    const Handle handle = handle_;
    handle_ = platform::noHandle;
    return handle;
  }
  // Closes the handle held (a failed close is not reported) and takes
  // `handle`. The error number of a failure before it is kept, so that it
  // can still be read after the close.
  void reset(Handle handle = platform::noHandle) noexcept {
    if (valid() && handle_ != handle) platform::closeKeepingError(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = platform::noHandle;
};

}  // namespace tle
