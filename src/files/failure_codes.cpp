#include "files/failure_codes.h"

#include <string>

#include "platform/file_handle.h"
#include "trap/error_trap.h"

namespace tle {

int errorCodeFor(platform::SystemError error, std::string_view name) {
  const int code = platform::failureReason(error).code;
  // A missing file whose folder is missing too is a missing path.
  if (code == code::fileNotFound) {
    const std::string_view folder = platform::folderOf(name);
    if (!folder.empty() && !platform::isFolder(std::string(folder))) return code::pathNotFound;
  }
  return code;
}

void raiseFailure(platform::SystemError error, int fileNumber, std::string_view name, std::uint32_t location) {
  const int code = errorCodeFor(error, name);
  raiseError(code, Reason{.systemError = error, .file = fileNumber}, location);
}

}  // namespace tle
