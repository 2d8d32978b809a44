#include <string>

#include "platform/failure_reason.h"
#include "platform/win32_internal.h"
#include "trap/error_trap.h"

#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace tle::platform {

const SystemError folderError = ERROR_DIRECTORY_NOT_SUPPORTED;
const SystemError lockHeldError = ERROR_LOCK_VIOLATION;

SystemError lastError() noexcept { return static_cast<SystemError>(GetLastError()); }

void setLastError(SystemError error) noexcept { SetLastError(static_cast<DWORD>(error)); }

// The words are those of the POSIX table where Windows has the same
// failure, so that a reason reads the same on both; a few failures of
// Windows' own get words of their own.
FailureReason failureReason(SystemError error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:  // a missing folder on the path: told apart by the caller, as on POSIX
    case ERROR_INVALID_DRIVE:
      return {code::fileNotFound, "no such file"};
    case ERROR_DIRECTORY:  // a file where a folder was to be
      return {code::pathNotFound, "a folder on its path is no folder"};
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return {code::accessDenied, "permission denied"};
    case ERROR_DIRECTORY_NOT_SUPPORTED:
      return {code::accessDenied, "is a folder"};
    case ERROR_SHARING_VIOLATION:
    case ERROR_PIPE_BUSY:
      return {code::accessDenied, "busy"};
    case ERROR_WRITE_PROTECT:
      return {code::writeProtected, "on a read-only file system"};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {code::diskFull, "no space left on the device"};
    case ERROR_FILE_TOO_LARGE:
      return {code::diskFull, "too large for the file system"};
    case ERROR_DISK_QUOTA_EXCEEDED:
      return {code::diskFull, "over the disk quota"};
    case ERROR_TOO_MANY_OPEN_FILES:
      return {code::tooManyFiles, "too many open files"};
    case ERROR_FILENAME_EXCED_RANGE:
      return {code::badFileName, "name too long"};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return {code::badFileName, "not a valid file name"};
    case ERROR_CANT_RESOLVE_FILENAME:
      return {code::otherFileFailure, "too many symbolic links"};
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return {code::deviceFailure, "input/output error on the device"};
    case ERROR_NOT_READY:
      return {code::driveNotReady, "drive not ready"};
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_BAD_NETPATH:
      return {code::deviceFailure, "no such device"};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return {code::outOfMemory, "not enough memory"};
    case ERROR_NOT_SAME_DEVICE:
      return {code::notSameDevice, {}};
    case ERROR_LOCK_VIOLATION:  // the lock of ORBEL.KEL
      return {code::otherFileFailure, "in use by another tle2orbel run"};
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:  // a pipe whose reader left
      return {code::otherFileFailure, "broken pipe"};
    case ERROR_INVALID_HANDLE:
      return {code::otherFileFailure, "bad file descriptor"};
    default:
      return {code::otherFileFailure, {}};
  }
}

std::string systemWords(SystemError error) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // In English where the system has it, as every other word of the program.
  DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0)
    length =
        FormatMessageW(flags, nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(static_cast<unsigned long>(error));
  std::wstring_view words(text, length);
  while (!words.empty() &&
         (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' || words.back() == L'.'))
    words.remove_suffix(1);
  std::string said = win32::utf8(words);
  LocalFree(text);
  return said;
}

}  // namespace tle::platform
