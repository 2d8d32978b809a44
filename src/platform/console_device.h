// The console the program runs on: a terminal on POSIX, the console
// window on Windows.
//
// What the console floor (src/console) asks of it:
//   - whether a handle is the console at all, and its size;
//   - its keyboard raw: no echo, no line editing, one key at a time, the
//     stop keys (Ctrl-C) still working, given back by one idempotent
//     restore reached from every way out (stop_requests.h);
//   - the bytes of its keys as a terminal sends them (readConsoleByte):
//     characters, CR for Enter, DEL or BS for Backspace, ESC for Esc, and
//     ESC [ D for the left arrow;
//   - the exit sequence: bytes prepared for the handler of an abrupt end
//     to write (colours reset, the cursor shown), since it may not draw;
//   - a resize and a resume after a suspend (Ctrl-Z, SIGTSTP then
//     SIGCONT), counted, for the display to draw everything again.
// On Windows the console is given UTF-8 and escape sequences (virtual
// terminal processing) for the program's output; where it takes no
// escape sequences, those the terminal display writes are carried out
// with the console's own calls (win32_console_device.cpp), so the same
// bytes draw the same screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_handle.h"

namespace tle::platform {

// A terminal or console window; false for a file, a pipe and the null
// device.
bool isConsole(Handle handle) noexcept;
// Its rows and columns; false when they are not known.
bool consoleSize(Handle handle, int& rows, int& columns) noexcept;
// The console of the program, whatever its standard handles are
// (/dev/tty, CONOUT$), open for writing; noHandle when it has none.
Handle openControllingConsole() noexcept;
// Gets the console on `handle` ready for the bytes of the terminal
// display: on Windows UTF-8 and escape sequences; nothing on POSIX.
void prepareConsoleOutput(Handle handle) noexcept;

// Raw mode of the console's keyboard on `handle`; false when it is no
// console. At most one console is raw at a time.
bool enterRawMode(Handle handle) noexcept;
// Puts the saved modes back; nothing when not raw.
void leaveRawMode() noexcept;
bool inRawMode() noexcept;

enum class ByteWait : std::uint8_t {
  byte,         // a byte came
  timedOut,     // a timed read found none within a tenth of a second
  ended,        // the end of the input, or the console is gone
  stopped,      // a stop was requested
  interrupted,  // a resize, or a resume after a suspend: draw again, then ask again
};

// One byte of the raw keyboard on `handle`: waiting for it, or (timed) at
// most a tenth of a second, as a terminal tells a lone Esc from the start
// of a key's sequence.
ByteWait readConsoleByte(Handle handle, bool timed, unsigned char& byte) noexcept;

// The bytes written to `handle` on an abrupt end (at most 63 bytes, cut
// beyond); empty writes nothing. Safe against a signal arriving while it
// is being replaced.
void setExitSequence(Handle handle, std::string_view bytes) noexcept;
// What the handlers do before the program ends or stops: the saved modes
// back, the exit sequence written. Async-signal-safe; idempotent for the
// modes.
void restoreNow() noexcept;

// Watches for the console's resizes (once; later calls do nothing) and
// counts them since the start.
void installResizeWatch() noexcept;
std::uint32_t resizeCount() noexcept;
// Counts the times the program was continued after a suspend.
std::uint32_t resumeCount() noexcept;

// For "-o -": the blocks go to what standard output is now, and standard
// output from then on to the console (or, without one, to standard
// error). Returns the handle the blocks go to, or noHandle when standard
// output cannot be set apart.
Handle setStandardOutputApart() noexcept;

}  // namespace tle::platform
