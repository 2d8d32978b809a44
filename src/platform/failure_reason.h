// Why a request to the operating system failed, in the program's own terms.
//
// A failed request leaves the system's error number: errno on POSIX,
// GetLastError() on Windows. lastError() takes it right after the failing
// call, before anything else can change it. One table per system
// (posix_failure_reason.cpp, win32_failure_reason.cpp) gives each number
// the error code the program raises for it and its reason in plain words:
//
//   ENOENT, ERROR_FILE_NOT_FOUND  -> 53 "no such file"
//   EISDIR (folderError)          -> 75 "is a folder"
//   EACCES, ERROR_ACCESS_DENIED   -> 75 "permission denied"
//   ENOSPC, ERROR_DISK_FULL       -> 61 "no space left on the device"
//   EWOULDBLOCK (lockHeldError)   -> 51 "in use by another tle2orbel run"
//   EPROTO (no row of its own)    -> 51, no words: systemWords gives the
//                                    system's own, "Protocol error"
//
// A missing file is 53 here; whether a folder on its path is missing
// instead (76) is the caller's to find out (files/failure_codes.h).
#pragma once

#include <string>
#include <string_view>

namespace tle::platform {

// The system's error number of a failed request; 0: none.
using SystemError = int;

// The error number the last failed request of this thread left.
SystemError lastError() noexcept;
// Sets it, for a request of the floor that failed by its own finding.
void setLastError(SystemError error) noexcept;

struct FailureReason {
  int code;                // the error code to raise (trap/error_trap.h)
  std::string_view words;  // empty: no words of the program's own
};

// The one table of this system. Never fails: a number of no row is code 51
// without words.
FailureReason failureReason(SystemError error) noexcept;

// The system's own description of the number, as it gives it ("Protocol
// error"); empty when it has none.
std::string systemWords(SystemError error);

// The numbers the program raises for what it finds itself: a file that is
// a folder, and a lock that another run holds.
extern const SystemError folderError;
extern const SystemError lockHeldError;

}  // namespace tle::platform
