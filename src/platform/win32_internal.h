// What the Windows twins of the floor share; for src/platform only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace tle::platform::win32 {

inline HANDLE native(Handle handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

// A HANDLE as the floor hands it out: none (a null handle, which
// GetStdHandle gives for a missing one, or INVALID_HANDLE_VALUE) is
// noHandle.
inline Handle handleOf(HANDLE handle) noexcept {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? noHandle : reinterpret_cast<Handle>(handle);
}

// A name in UTF-8 as Windows takes it: UTF-16.
std::wstring wide(std::string_view utf8);
// And back.
std::string utf8(std::wstring_view text);

// The event a stop request sets (manual reset: it stays set), made at the
// first call: every wait of the floor waits on it besides its own handle.
HANDLE stopEvent() noexcept;

// A write into a pipe, which waits while the pipe is full and its reader
// does not read: held while WriteFile runs, so that a stop request's
// handler can cancel a write that waits (CancelSynchronousIo), as a POSIX
// write that waits for room is ended by the stop.
class PipeWrite {
 public:
  PipeWrite() noexcept;
  ~PipeWrite();
  PipeWrite(const PipeWrite&) = delete;
  PipeWrite& operator=(const PipeWrite&) = delete;

 private:
  int slot_;
};

// The handler of the console's control events (Ctrl-C, Ctrl-Break, the
// console closed, a logoff or shutdown), which the system calls on a
// thread of its own; the floor's tests call it in place of the keys.
BOOL WINAPI onControlEvent(DWORD event);

// True for a console handle (input or output): GetConsoleMode answers only
// for those, not for NUL or a file.
inline bool isConsoleHandle(HANDLE handle) noexcept {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Waits until the pipe `pipe` has a byte or its end, at most timeoutMs
// (-1: no bound), looking again and again (a pipe has no event of its
// own) and waking at once for a stop request.
enum class PipeWait { ready, timedOut, stopped };
PipeWait waitForPipe(HANDLE pipe, int timeoutMs) noexcept;

// Writes the bytes to a console: as UTF-16 through WriteConsoleW, so that
// no code page comes between them and the screen; where the console takes
// no escape sequences (win32_console_device.cpp), the sequences of the
// terminal display are carried out with the console's own calls.
void writeToConsole(HANDLE console, std::string_view bytes) noexcept;

}  // namespace tle::platform::win32
