#include <cerrno>
#include <cstring>

#include "platform/failure_reason.h"
#include "platform/posix_errors.h"
#include "trap/error_trap.h"

namespace tle::platform {

const SystemError folderError = EISDIR;
const SystemError lockHeldError = EWOULDBLOCK;

SystemError lastError() noexcept { return errno; }

void setLastError(SystemError error) noexcept { errno = error; }

FailureReason failureReason(SystemError error) noexcept {
  switch (error) {
    case ENOENT:
      return {code::fileNotFound, "no such file"};
    case ENOTDIR:
      return {code::pathNotFound, "a folder on its path is no folder"};
    case EACCES:
    case EPERM:
      return {code::accessDenied, "permission denied"};
    case EISDIR:
      return {code::accessDenied, "is a folder"};
    case ETXTBSY:
      return {code::accessDenied, "busy"};
    case EROFS:
      return {code::writeProtected, "on a read-only file system"};
    case ENOSPC:
      return {code::diskFull, "no space left on the device"};
    case EFBIG:  // the process's file-size limit (ulimit -f), or the file system's largest file
      return {code::diskFull, "over the file-size limit"};
    case EDQUOT:
      return {code::diskFull, "over the disk quota"};
    case EMFILE:
    case ENFILE:
      return {code::tooManyFiles, "too many open files"};
    case ENAMETOOLONG:
      return {code::badFileName, "name too long"};
    case ELOOP:
      return {code::otherFileFailure, "too many symbolic links"};
    case EIO:
      return {code::deviceFailure, "input/output error on the device"};
    case ENXIO:
    case ENODEV:
      return {code::deviceFailure, "no such device"};
    case ENOMEM:
      return {code::outOfMemory, "not enough memory"};
    case EXDEV:
      return {code::notSameDevice, {}};
    case EWOULDBLOCK:  // the only request that could wait is the lock of ORBEL.KEL
      return {code::otherFileFailure, "in use by another tle2orbel run"};
    case plantedLinkError:
      return {code::accessDenied, "another user's symbolic link in a shared folder: not followed"};
    case danglingLinkError:
      return {code::accessDenied, "a symbolic link to no file: not followed"};
    default:
      return {code::otherFileFailure, {}};
  }
}

std::string systemWords(SystemError error) { return std::strerror(error); }

}  // namespace tle::platform
