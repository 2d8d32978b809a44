#include "files/errno_codes.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "trap/error_trap.h"

namespace tle {

namespace {

// The folder part of a path exists as a folder: then a missing file is a
// missing file, not a missing path.
bool folderOfExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;
  std::string folder(name.substr(0, slash == 0 ? 1 : slash));
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int errorCodeFor(int errnoValue, std::string_view name) {
  switch (errnoValue) {
    case ENOENT:
      return folderOfExists(name) ? code::fileNotFound : code::pathNotFound;
    case ENOTDIR:
      return code::pathNotFound;
    case EMFILE:
    case ENFILE:
      return code::tooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return code::accessDenied;
    case EROFS:
      return code::writeProtected;
    case ENOMEM:
      return code::outOfMemory;
    case EXDEV:
      return code::notSameDevice;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return code::diskFull;
    case ENAMETOOLONG:
      return code::badFileName;
    case EIO:
    case ENXIO:
    case ENODEV:
      return code::deviceFailure;
    default:
      return code::otherFileFailure;
  }
}

void raiseErrno(int errnoValue, int fileNumber, std::string_view name, std::uint32_t location) {
  const int code = errorCodeFor(errnoValue, name);
  raiseError(code, Reason{.errnoValue = errnoValue, .file = fileNumber}, location);
}

}  // namespace tle
