// The error code for an errno value of a failed open, create, read, write or
// close request:
//
//   ENOENT  53 file not found, or 76 when a folder on the path is missing
//   ENOTDIR 76    EMFILE, ENFILE 67    EACCES, EPERM, EISDIR, ETXTBSY 75
//   EROFS   70    ENOMEM 7             EXDEV 74    ENOSPC, EFBIG, EDQUOT 61
//   ENAMETOOLONG 64    EIO, ENXIO, ENODEV 57    anything else 51
#pragma once

#include <cstdint>
#include <string_view>

namespace tle {

// For a missing file, `name` tells a missing file (53) from a missing
// folder on its path (76); without a name it is a missing file.
int errorCodeFor(int errnoValue, std::string_view name = {});

// Raises the code for errnoValue, saying why: the errno value and the
// number of the file it concerns (0: none yet, for example a file being
// opened before it has its slot). Take errno at the call, before anything
// else can change it:  raiseErrno(errno, fileNumber, name);
[[noreturn]] void raiseErrno(int errnoValue, int fileNumber, std::string_view name = {},
                             std::uint32_t location = __builtin_LINE());

}  // namespace tle
