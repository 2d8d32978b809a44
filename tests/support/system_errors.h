// The system's error numbers of the failures the tests name, on POSIX
// (errno) and on Windows (GetLastError), so that a test of the words and
// codes of failures runs on both.
#pragma once

#ifndef _WIN32
#include <cerrno>
#endif

namespace tle::testing::systemError {

#ifdef _WIN32
inline constexpr int noSuchFile = 2;        // ERROR_FILE_NOT_FOUND
inline constexpr int notAFolder = 267;      // ERROR_DIRECTORY
inline constexpr int tooManyFiles = 4;      // ERROR_TOO_MANY_OPEN_FILES
inline constexpr int permissionDenied = 5;  // ERROR_ACCESS_DENIED
inline constexpr int isAFolder = 336;       // ERROR_DIRECTORY_NOT_SUPPORTED
inline constexpr int noSpace = 112;         // ERROR_DISK_FULL
inline constexpr int tooLarge = 223;        // ERROR_FILE_TOO_LARGE
inline constexpr int outOfMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int otherDevice = 17;      // ERROR_NOT_SAME_DEVICE
inline constexpr int readOnly = 19;         // ERROR_WRITE_PROTECT
inline constexpr int deviceFailure = 1117;  // ERROR_IO_DEVICE
inline constexpr int lockHeld = 33;         // ERROR_LOCK_VIOLATION
inline constexpr int badHandle = 6;         // ERROR_INVALID_HANDLE
// One of no row of the program's own: its words are the system's.
inline constexpr int unlisted = 1;  // ERROR_INVALID_FUNCTION
#else
inline constexpr int noSuchFile = ENOENT;
inline constexpr int notAFolder = ENOTDIR;
inline constexpr int tooManyFiles = EMFILE;
inline constexpr int permissionDenied = EACCES;
inline constexpr int isAFolder = EISDIR;
inline constexpr int noSpace = ENOSPC;
inline constexpr int tooLarge = EFBIG;
inline constexpr int outOfMemory = ENOMEM;
inline constexpr int otherDevice = EXDEV;
inline constexpr int readOnly = EROFS;
inline constexpr int deviceFailure = EIO;
inline constexpr int lockHeld = EWOULDBLOCK;
inline constexpr int badHandle = EBADF;
inline constexpr int unlisted = EPROTO;
#endif

}  // namespace tle::testing::systemError
