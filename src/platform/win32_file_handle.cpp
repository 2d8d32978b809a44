// The file requests on Windows: handles of CreateFileW, each call wrapped
// once. Every file is binary: ReadFile and WriteFile take the bytes as
// they are, and the C library's text mode is nowhere in between.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>

#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "platform/stop_requests.h"
#include "platform/win32_internal.h"

namespace tle::platform {

namespace win32 {

std::wstring wide(std::string_view utf8Text) {
  if (utf8Text.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(utf8Text.size(), 0x7fffffff));
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, text.data(), length);
  return text;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), 0x7fffffff));
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

PipeWait waitForPipe(HANDLE pipe, int timeoutMs) noexcept {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 0;
  for (;;) {
    DWORD available = 0;
    // A failure (the writer gone, the end) is for the read to report.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) return PipeWait::ready;
    DWORD wait = pause;
    if (timeoutMs >= 0) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= static_cast<ULONGLONG>(timeoutMs)) return PipeWait::timedOut;
      wait = std::min<DWORD>(wait, static_cast<DWORD>(static_cast<ULONGLONG>(timeoutMs) - spent));
    }
    if (WaitForSingleObject(stopEvent(), wait) == WAIT_OBJECT_0) return PipeWait::stopped;
    // At once while bytes are coming fast; then some ten looks a second.
    pause = std::min<DWORD>(pause * 2 + 1, 100);
  }
}

}  // namespace win32

namespace {

using win32::handleOf;
using win32::native;

// The largest request: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t largestRequest = 1u << 30;

DWORD requestSize(std::size_t count) { return static_cast<DWORD>(std::min(count, largestRequest)); }

HANDLE standard(DWORD which) { return GetStdHandle(which); }

bool isPipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

std::uint64_t join(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

}  // namespace

Handle standardInput() noexcept { return handleOf(standard(STD_INPUT_HANDLE)); }
Handle standardOutput() noexcept { return handleOf(standard(STD_OUTPUT_HANDLE)); }
Handle standardError() noexcept { return handleOf(standard(STD_ERROR_HANDLE)); }

void openClosedStandardHandles() noexcept {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE handle = standard(which[i]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN) continue;
    const HANDLE null = CreateFileW(L"NUL", i == 0 ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(which[i], null);
  }
  // The C library's own streams (the usage text, a few lines on standard
  // error) write "\n" as one byte, as on POSIX.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

Handle openFile(const std::string& name, Access access, OpenOptions options) {
  DWORD rights = access == Access::read    ? GENERIC_READ
                 : access == Access::write ? GENERIC_WRITE
                                           : GENERIC_READ | GENERIC_WRITE;
  // Appending: the system puts every write at the end of the file as it is
  // then. The reading right is there for the lock (lockExclusive), which a
  // handle needs to read or to write data for; a truncation takes the
  // writing right for itself (truncate).
  if (options.append && access == Access::write)
    rights = FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
  // Shared every way: the tracking program reads ORBEL.KEL while a run
  // holds it, and a second run opens it only to be refused by the lock.
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::wstring path = win32::wide(name);
  const HANDLE handle = CreateFileW(path.c_str(), rights, sharing, nullptr,
                                    options.create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder is refused as one, as POSIX says of it.
    const DWORD failure = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    SetLastError(failure == ERROR_ACCESS_DENIED && folder ? static_cast<DWORD>(folderError) : failure);
    return noHandle;
  }
  return handleOf(handle);
}

Handle openTemporaryFile() noexcept {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"tle", 0, name) == 0) return noHandle;
  // Deleted with its last handle, however the program ends; the temporary
  // folder is the running user's own.
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    DeleteFileW(name);
    SetLastError(failure);
    return noHandle;
  }
  return handleOf(handle);
}

Handle duplicate(Handle handle) noexcept {
  if (handle == noHandle) {  // not the process itself, which INVALID_HANDLE_VALUE also names
    SetLastError(ERROR_INVALID_HANDLE);
    return noHandle;
  }
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), native(handle), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return noHandle;
  return handleOf(copy);
}

bool closeHandle(Handle handle) noexcept { return CloseHandle(native(handle)) != 0; }

void closeKeepingError(Handle handle) noexcept {
  const DWORD saved = GetLastError();
  CloseHandle(native(handle));
  SetLastError(saved);
}

std::int64_t readSome(Handle handle, void* into, std::size_t count) noexcept {
  const HANDLE h = native(handle);
  // A pipe is waited on here, where a stop request ends the wait: a read
  // of an empty pipe would wait for its writer alone.
  if (isPipe(h)) {
    switch (win32::waitForPipe(h, 100)) {
      case win32::PipeWait::stopped:
        return readStopped;
      case win32::PipeWait::timedOut:
        return readInterrupted;  // the caller looks around (a resize to draw), then asks again
      case win32::PipeWait::ready:
        break;
    }
  }
  DWORD got = 0;
  if (ReadFile(h, into, requestSize(count), &got, nullptr)) {
    // A console's read ended by Ctrl-C comes back empty.
    if (got == 0 && stopRequested() != 0 && win32::isConsoleHandle(h)) return readStopped;
    return got;
  }
  const DWORD failure = GetLastError();
  if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;  // the writer left: the end
  if (failure == ERROR_OPERATION_ABORTED && stopRequested() != 0) return readStopped;
  return readFailed;
}

std::int64_t readAt(Handle handle, void* into, std::size_t count, std::uint64_t offset) noexcept {
  const HANDLE h = native(handle);
  // A read at an offset moves a handle's position: it is put back.
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(h, LARGE_INTEGER{}, &position, FILE_CURRENT)) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const BOOL read = ReadFile(h, into, requestSize(count), &got, &at);
  const DWORD failure = GetLastError();
  SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
  if (read) return got;
  if (failure == ERROR_HANDLE_EOF) return 0;
  SetLastError(failure);
  return -1;
}

std::int64_t writeSome(Handle handle, const void* bytes, std::size_t count) noexcept {
  const HANDLE h = native(handle);
  DWORD written = 0;
  if (!isPipe(h)) {
    if (!WriteFile(h, bytes, requestSize(count), &written, nullptr)) return -1;
    return written;
  }
  // A pipe's write waits for room; a stop request cancels one that waits.
  BOOL done = FALSE;
  {
    const win32::PipeWrite held;
    done = WriteFile(h, bytes, requestSize(count), &written, nullptr);
  }
  if (done) return written;
  const DWORD failure = GetLastError();
  if (failure == ERROR_OPERATION_ABORTED && stopRequested() != 0) return written > 0 ? written : writeStopped;
  SetLastError(failure);
  return -1;
}

void writeAll(Handle handle, std::string_view bytes, int) noexcept {
  const HANDLE h = native(handle);
  if (win32::isConsoleHandle(h)) {
    win32::writeToConsole(h, bytes);
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), requestSize(bytes.size()), &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

bool truncate(Handle handle, std::uint64_t length) noexcept {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (SetFileInformationByHandle(native(handle), FileEndOfFileInfo, &end, sizeof end)) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  // A handle that only appends may not cut: a second one on the same file
  // with the right to write does it.
  const HANDLE writer =
      ReOpenFile(native(handle), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (writer == INVALID_HANDLE_VALUE) return false;
  const bool cut = SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end) != 0;
  const DWORD failure = GetLastError();
  CloseHandle(writer);
  SetLastError(failure);
  return cut;
}

void makeBlocking(Handle) noexcept {}

bool readableNow(Handle handle) noexcept {
  const HANDLE h = native(handle);
  if (isPipe(h)) return win32::waitForPipe(h, 0) != win32::PipeWait::timedOut;
  if (win32::isConsoleHandle(h)) {
    DWORD events = 0;
    return GetNumberOfConsoleInputEvents(h, &events) == 0 || events > 0;
  }
  return true;
}

bool status(Handle handle, FileStatus& into) noexcept {
  const HANDLE h = native(handle);
  into = FileStatus{};
  if (handle == noHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information{};
      if (!GetFileInformationByHandle(h, &information)) return false;
      into.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
      into.size = join(information.nFileSizeHigh, information.nFileSizeLow);
      // The volume's serial number and the file's index on it: the same
      // file by any name, as a device and an inode are on POSIX.
      into.identity = {information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow)};
      into.identityKnown = true;
      return true;
    }
    case FILE_TYPE_PIPE:
      into.kind = FileKind::pipe;
      return true;
    case FILE_TYPE_CHAR:
      into.kind = FileKind::device;
      return true;
    default:
      if (GetLastError() != NO_ERROR) return false;
      into.kind = FileKind::other;
      return true;
  }
}

bool statusOf(const std::string& name, FileStatus& into) {
  // Backup semantics: a folder opens too, for its status.
  const HANDLE handle = CreateFileW(win32::wide(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = status(handleOf(handle), into);
  closeKeepingError(handleOf(handle));
  return known;
}

std::string_view folderOf(std::string_view name) noexcept {
  const std::size_t separator = name.find_last_of("/\\");
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (separator == std::string_view::npos) return drive ? name.substr(0, 2) : std::string_view();
  if (separator == 0) return name.substr(0, 1);           // "\sat.tle": the drive's root
  if (drive && separator == 2) return name.substr(0, 3);  // "C:\sat.tle": C:'s root
  return name.substr(0, separator);
}

// Every handle of the program is opened sharing deletion: the name goes
// now (or, on older Windows, with the last handle), and the handles stay
// usable meanwhile.
bool removeFile(const std::string& name) noexcept { return DeleteFileW(win32::wide(name).c_str()) != 0; }

bool isFolder(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(win32::wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The one byte locked: far beyond any data, so that no read or write of
// another program ever meets it; only a second lock does.
constexpr std::uint64_t lockedByte = 0x7fffffff00000000ULL;

constexpr DWORD lockedLow = static_cast<DWORD>(lockedByte);
constexpr DWORD lockedHigh = static_cast<DWORD>(lockedByte >> 32);

}  // namespace

// LockFile: exclusive, and refused at once when another holds it (the
// same as LockFileEx with LOCKFILE_EXCLUSIVE_LOCK and
// LOCKFILE_FAIL_IMMEDIATELY, without an OVERLAPPED).
LockOutcome lockExclusive(Handle handle) noexcept {
  if (LockFile(native(handle), lockedLow, lockedHigh, 1, 0)) return LockOutcome::locked;
  if (GetLastError() == ERROR_LOCK_VIOLATION) return LockOutcome::heldByAnother;
  return LockOutcome::unsupported;
}

void unlock(Handle handle) noexcept { UnlockFile(native(handle), lockedLow, lockedHigh, 1, 0); }

}  // namespace tle::platform
