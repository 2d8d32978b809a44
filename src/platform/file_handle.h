// Open files as the operating system knows them, and the requests the
// program makes of them: each system call wrapped once, here, with its
// retry rule.
//
// A Handle is the system's own: a POSIX file descriptor, or the value of
// a Windows HANDLE. noHandle (-1) is none, on both. A failed request
// returns noHandle, false or failed (-1) and leaves its error number for
// lastError() (failure_reason.h).
//
// The retry rules, the same for every caller:
//   - a request interrupted by a signal (EINTR) is made again, unless a
//     stop was requested (stop_requests.h) while it waited: an open that
//     waits (a named pipe without its writer) then fails with the
//     interruption, a read returns readStopped. A read that waits returns
//     readInterrupted instead of going on by itself, so that its caller
//     can look around (a resize to draw) before it asks again;
//   - a handle left non-blocking by another program (a standard input or
//     output shared with it) is waited on until it has bytes or room;
//   - writeSome is one request: it may take fewer bytes than asked (a
//     signal, a file about to fill up, a pipe with little room), and the
//     caller writes the rest in a request of its own; writeAll takes them
//     all. A writeSome that waits for room (a pipe whose reader does not
//     read) ends with writeStopped when a stop is requested (on Windows
//     the handler of Ctrl-C cancels a pipe write that has lasted 20 ms);
//   - opening for writing follows no symbolic link that another user
//     planted in a folder where everyone may make files: in a folder that
//     is sticky and writable by all, a link is followed only when it
//     belongs to the running user or to the folder's owner (the rule of
//     Linux's fs.protected_symlinks, kept whether or not the system keeps
//     it), and a link that leads to no file is never followed (a file is
//     never created through a link). Both fail with an error number of
//     their own, with its words in the table of failure_reason.h
//     (posix_errors.h). Windows has no such rule:
//     there, making a symbolic link takes a privilege of its own, and the
//     names open as the system opens them.
// Files are opened in binary: no byte is translated on the way in or out.
// Names are the program's bytes: UTF-8, as a terminal types them.
//
//   Handle h = openFile("sat.tle", Access::read);
//   if (h == noHandle) raiseFailure(lastError(), ...);
//   FileStatus st;  status(h, st);          // st.kind == FileKind::regular
//   std::int64_t n = readSome(h, buffer, 65536);  // 0 at the end
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tle::platform {

using Handle = std::intptr_t;
inline constexpr Handle noHandle = -1;

// The handles the program was started with; noHandle where there is none.
Handle standardInput() noexcept;
Handle standardOutput() noexcept;
Handle standardError() noexcept;

// Standard input, output and error that are closed at the start are opened
// on the null device (input for reading, the others for writing), so that
// no file the program opens takes their place. On Windows the C library's
// standard streams are also set to binary, so that a "\n" it writes stays
// the one byte it is on POSIX. Call first thing in main.
void openClosedStandardHandles() noexcept;

enum class Access : std::uint8_t { read, write, readWrite };

struct OpenOptions {
  bool create = false;  // a missing file is created (empty)
  bool append = false;  // every write lands at the end of the file as it is then
};

// Opens `name`. Opening for reading waits as any reader does (a named pipe
// for its writer, until a stop is requested); opening for writing never
// waits (a named pipe without a reader fails at once). Nothing is emptied.
// The handle is not inherited by programs started later, and a terminal
// opened does not become the controlling one.
Handle openFile(const std::string& name, Access access, OpenOptions options = {});
// A new file without a name, for reading and writing, in the system's
// folder for temporary files (TMPDIR, or /tmp; on Windows GetTempPath),
// readable by the running user alone; it goes with its last handle, also
// when the program ends abruptly (on POSIX it is unlinked at once).
// noHandle when none can be made.
Handle openTemporaryFile() noexcept;
// A second handle on the same open file: the same position, the same
// lock. noHandle when none can be made.
Handle duplicate(Handle handle) noexcept;
// False when the system reports a failure (an interrupted close counts as
// done: the handle is gone either way). The handle is closed in any case.
bool closeHandle(Handle handle) noexcept;
// The same, keeping the error number of a failure before it.
void closeKeepingError(Handle handle) noexcept;

// The result of readSome: bytes read (0: the end), or one of these.
inline constexpr std::int64_t readFailed = -1;
inline constexpr std::int64_t readStopped = -2;      // a stop was requested while it waited
inline constexpr std::int64_t readInterrupted = -3;  // something else came while it waited: ask again

// One read request of at most `count` bytes at the current position.
std::int64_t readSome(Handle handle, void* into, std::size_t count) noexcept;
// At most `count` bytes from `offset` on, the position unchanged: -1 for
// a failure, 0 past the end.
std::int64_t readAt(Handle handle, void* into, std::size_t count, std::uint64_t offset) noexcept;
// The result of writeSome when a stop was requested while it waited for
// room (a full pipe); nothing was written.
inline constexpr std::int64_t writeStopped = -2;

// One write request: the bytes taken (all of them, fewer, or 0), -1 for a
// failure, or writeStopped. A reader that left a pipe is a failed write
// (EPIPE), not the program's end.
std::int64_t writeSome(Handle handle, const void* bytes, std::size_t count) noexcept;
// Writes every byte, again after a partial write, waiting for room while
// a non-blocking handle is full: at most roomWaitMs each time (-1: no
// bound); when a bounded wait finds none, or a write fails, the rest is
// dropped. Async-signal-safe, for the screen and the signal handlers.
void writeAll(Handle handle, std::string_view bytes, int roomWaitMs = -1) noexcept;
// The file's length becomes `length`; the position stays.
bool truncate(Handle handle, std::uint64_t length) noexcept;
// Reads and writes of the handle wait for their bytes from now on; for
// regular files, which a non-blocking open has no reason to leave so.
void makeBlocking(Handle handle) noexcept;
// True when a read of the handle would not wait.
bool readableNow(Handle handle) noexcept;

enum class FileKind : std::uint8_t { regular, folder, pipe, device, other };

// What tells one file from every other on the machine, by any name.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;  // of a regular file
  FileIdentity identity;   // known only where identityKnown
  bool identityKnown = false;
};

// The status of an open file, and of the file a name leads to.
bool status(Handle handle, FileStatus& into) noexcept;
bool statusOf(const std::string& name, FileStatus& into);

// The part of a name before its last folder separator: "data/sat.tle" ->
// "data", "/sat.tle" -> "/", "sat.tle" -> "" (the current folder).
std::string_view folderOf(std::string_view name) noexcept;
bool isFolder(const std::string& name);

// Takes the name out of its folder; the file itself goes once no handle
// is open on it, and handles open on it (a lock held) stay usable
// meanwhile. False, with the error number, when it cannot be removed.
bool removeFile(const std::string& name) noexcept;

enum class LockOutcome : std::uint8_t {
  locked,
  heldByAnother,  // another open file holds it: the error number is lockHeldError
  unsupported,    // the file system has no locks: go on without one
};

// The exclusive lock of a whole file, without waiting for it. It lasts as
// long as a handle of the same open file (duplicate) stays open, and
// leaves the file readable and writable by every other program: it only
// refuses a second lock. On Windows it is a range beyond the data.
LockOutcome lockExclusive(Handle handle) noexcept;
void unlock(Handle handle) noexcept;

}  // namespace tle::platform
