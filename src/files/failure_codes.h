// The error code of a failed open, create, read, write or close request,
// from the system's error number (platform/failure_reason.h, which holds
// the table), and raising it with its reason.
//
//   a missing file        53, or 76 when a folder on its path is missing
//   a folder on the path is no folder 76    too many open files 67
//   permission denied, a folder, busy 75    read-only file system 70
//   not enough memory 7   another device 74  no space, too large, quota 61
//   name too long 64      input/output error, no such device 57
//   anything else 51
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/failure_reason.h"

namespace tle {

// For a missing file, `name` tells a missing file (53) from a missing
// folder on its path (76); without a name it is a missing file.
int errorCodeFor(platform::SystemError error, std::string_view name = {});

// Raises the code for `error`, saying why: the error number and the
// number of the file it concerns (0: none yet, for example a file being
// opened before it has its slot). Take the error at the call, before
// anything else can change it:
//   raiseFailure(platform::lastError(), fileNumber, name);
[[noreturn]] void raiseFailure(platform::SystemError error, int fileNumber, std::string_view name = {},
                               std::uint32_t location = __builtin_LINE());

}  // namespace tle
