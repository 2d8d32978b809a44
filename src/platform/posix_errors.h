// The error numbers that the POSIX twins of the floor give for what they
// find themselves, beside the system's own; for src/platform only. They
// lie above every errno the system uses, and the table of
// posix_failure_reason.cpp gives each its code and words.
#pragma once

#include "platform/failure_reason.h"

namespace tle::platform {

// Opening for writing met a symbolic link that another user planted in a
// folder where everyone may make files (file_handle.h).
inline constexpr SystemError plantedLinkError = 0x7100;
// Opening for writing met a symbolic link that leads to no file.
inline constexpr SystemError danglingLinkError = 0x7101;

}  // namespace tle::platform
