// The console on Windows: the console window, through its modes, its
// input records and, where it takes no escape sequences, its own calls.
//
// Output: the console is switched to UTF-8 (SetConsoleOutputCP) and to
// escape sequences (ENABLE_VIRTUAL_TERMINAL_PROCESSING) by
// prepareConsoleOutput; both are put back at the end. The bytes reach it as
// UTF-16 through WriteConsoleW. A console that refuses the sequences (before
// Windows 10), one that takes the mode but writes the sequences as
// characters (wine's, which a probe of one harmless sequence finds), and
// any console when TLE2ORBEL_CONSOLE_CALLS is set (to try this path on one
// that takes them), have the few sequences of the terminal display
// (console/terminal_display.cpp) carried out by the console's own calls
// instead: ESC [ r ; c H, ESC [ ... m with the colours 30..37, 90..97 and
// 40..47, ESC [ 2 J, ESC [ ? 25 l and h.
//
// Input: raw mode turns line input and echo off and keeps the processed
// keys (Ctrl-C and Ctrl-Break reach the stop handler). Each key's record
// becomes the bytes a terminal sends for it (readConsoleByte): characters
// as UTF-8, Enter CR, Backspace BS, Esc ESC, the arrows ESC [ A..D, Home,
// End and Delete their sequences. Ctrl-Z then Enter is the end of the
// input (the byte 4, as Ctrl-D on a terminal); Ctrl-Z then another key is
// that key. A change of the console's size ends a wait as a resize.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/console_device.h"
#include "platform/stop_requests.h"
#include "platform/win32_internal.h"

namespace tle::platform {

namespace {

using win32::handleOf;
using win32::native;

struct ExitSequence {
  char bytes[64];
  int length;
};

struct State {
  // The keyboard.
  HANDLE rawInput = nullptr;
  DWORD savedInputMode = 0;
  std::atomic<bool> rawActive{false};
  unsigned char pending[16] = {};  // bytes of a key not yet read
  int pendingNext = 0;
  int pendingEnd = 0;
  bool afterCtrlZ = false;
  // The output console, as prepareConsoleOutput found it.
  HANDLE output = nullptr;
  DWORD savedOutputMode = 0;
  UINT savedCodePage = 0;
  WORD savedAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  std::atomic<bool> outputChanged{false};
  bool consoleCalls = false;  // the sequences carried out by the console's calls
  // The exit sequence, double-buffered as on POSIX.
  ExitSequence exitSequences[2] = {};
  std::atomic<int> exitIndex{0};
  std::atomic<HANDLE> exitHandle{nullptr};
  // Resizes: the window's size as last seen.
  bool resizeWatched = false;
  int seenRows = 0;
  int seenColumns = 0;
  std::uint32_t resizes = 0;
};

State state;

bool windowOf(HANDLE console, SMALL_RECT& window) {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!GetConsoleScreenBufferInfo(console, &information)) return false;
  window = information.srWindow;
  return true;
}

void restoreOutput() noexcept {
  if (!state.outputChanged.exchange(false)) return;
  SetConsoleMode(state.output, state.savedOutputMode);
  if (state.savedCodePage != 0) SetConsoleOutputCP(state.savedCodePage);
  if (state.consoleCalls) SetConsoleTextAttribute(state.output, state.savedAttributes);
}

void restoreOutputAtExit() { restoreOutput(); }

// -- the console's calls in place of escape sequences -----------------------

// ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5
// magenta, 6 cyan, 7 white) as the console's colour bits.
WORD consoleColour(int ansi) {
  return static_cast<WORD>(((ansi & 1) ? FOREGROUND_RED : 0) | ((ansi & 2) ? FOREGROUND_GREEN : 0) |
                           ((ansi & 4) ? FOREGROUND_BLUE : 0));
}

void writeText(HANDLE console, std::string_view bytes) {
  const std::wstring text = win32::wide(bytes);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
    if (!WriteConsoleW(console, rest.data(), piece, &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

void carryOut(HANDLE console, const SMALL_RECT& window, char final, std::string_view parameters, WORD& attributes) {
  int numbers[8] = {};
  int count = 0;
  bool privateMode = false;
  for (char c : parameters) {
    if (c == '?') {
      privateMode = true;
    } else if (c >= '0' && c <= '9') {
      numbers[count] = numbers[count] * 10 + (c - '0');
    } else if (c == ';' && count < 7) {
      ++count;
    }
  }
  ++count;
  switch (final) {
    case 'H': {
      const int row = std::max(numbers[0], 1), column = count > 1 ? std::max(numbers[1], 1) : 1;
      SetConsoleCursorPosition(
          console, COORD{static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + row - 1)});
      break;
    }
    case 'm':
      for (int i = 0; i < count; ++i) {
        const int n = numbers[i];
        if (n == 0) {
          attributes = state.savedAttributes;
        } else if (n >= 30 && n <= 37) {
          attributes = static_cast<WORD>((attributes & 0xfff0) | consoleColour(n - 30));
        } else if (n >= 90 && n <= 97) {
          attributes = static_cast<WORD>((attributes & 0xfff0) | consoleColour(n - 90) | FOREGROUND_INTENSITY);
        } else if (n >= 40 && n <= 47) {
          attributes = static_cast<WORD>((attributes & 0xff0f) | (consoleColour(n - 40) << 4));
        }
      }
      SetConsoleTextAttribute(console, attributes);
      break;
    case 'J':
      if (numbers[0] == 2) {
        const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
        for (SHORT row = window.Top; row <= window.Bottom; ++row) {
          DWORD done = 0;
          FillConsoleOutputCharacterW(console, L' ', width, COORD{window.Left, row}, &done);
          FillConsoleOutputAttribute(console, attributes, width, COORD{window.Left, row}, &done);
        }
      }
      break;
    case 'h':
    case 'l':
      if (privateMode && numbers[0] == 25) {
        CONSOLE_CURSOR_INFO cursor{};
        GetConsoleCursorInfo(console, &cursor);
        cursor.bVisible = final == 'h';
        SetConsoleCursorInfo(console, &cursor);
      }
      break;
    default:
      break;
  }
}

void writeThroughCalls(HANDLE console, std::string_view bytes) {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!GetConsoleScreenBufferInfo(console, &information)) return;
  WORD attributes = information.wAttributes;
  const SMALL_RECT window = information.srWindow;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t escape = bytes.find('\x1b', at);
    writeText(console, bytes.substr(at, escape == std::string_view::npos ? std::string_view::npos : escape - at));
    if (escape == std::string_view::npos) return;
    at = escape + 1;
    if (at >= bytes.size() || bytes[at] != '[') continue;  // not one of ours: dropped
    const std::size_t start = ++at;
    while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7e)) ++at;
    if (at >= bytes.size()) return;
    carryOut(console, window, bytes[at], bytes.substr(start, at - start), attributes);
    ++at;
  }
}

// True when the console carries out an escape sequence written to it: one
// that changes nothing (the attributes' reset) leaves the cursor where it
// was. A console that writes it as characters has them taken off again.
bool takesSequences(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
  if (!GetConsoleScreenBufferInfo(console, &before)) return false;
  DWORD written = 0;
  WriteConsoleW(console, L"\x1b[0m", 4, &written, nullptr);
  if (!GetConsoleScreenBufferInfo(console, &after)) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X && after.dwCursorPosition.Y == before.dwCursorPosition.Y)
    return true;
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', 4, before.dwCursorPosition, &done);
  FillConsoleOutputAttribute(console, before.wAttributes, 4, before.dwCursorPosition, &done);
  SetConsoleCursorPosition(console, before.dwCursorPosition);
  return false;
}

// -- keys --------------------------------------------------------------------

void queue(std::string_view bytes) {
  for (char c : bytes)
    if (state.pendingEnd < static_cast<int>(sizeof state.pending))
      state.pending[state.pendingEnd++] = static_cast<unsigned char>(c);
}

// The bytes of one key record, queued; false when the key gives none.
bool queueKey(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return false;
  const wchar_t character = key.uChar.UnicodeChar;
  std::string_view sequence;
  switch (key.wVirtualKeyCode) {
    case VK_LEFT:
      sequence = "\x1b[D";
      break;
    case VK_RIGHT:
      sequence = "\x1b[C";
      break;
    case VK_UP:
      sequence = "\x1b[A";
      break;
    case VK_DOWN:
      sequence = "\x1b[B";
      break;
    case VK_HOME:
      sequence = "\x1b[H";
      break;
    case VK_END:
      sequence = "\x1b[F";
      break;
    case VK_DELETE:
      sequence = "\x1b[3~";
      break;
    // By their keys, not their characters, which some consoles leave out
    // (wine gives Esc none).
    case VK_ESCAPE:
      sequence = "\x1b";
      break;
    case VK_BACK:
      sequence = "\b";
      break;
    default:
      break;
  }
  const int repeats = std::max<int>(key.wRepeatCount, 1);
  if (!sequence.empty()) {
    state.afterCtrlZ = false;
    for (int i = 0; i < repeats && state.pendingEnd == 0; ++i) queue(sequence);
    return true;
  }
  if (character == 0) return false;  // Shift, Ctrl, a function key...
  if (character == 26) {             // Ctrl-Z: the end of the input if Enter follows
    state.afterCtrlZ = true;
    return false;
  }
  if (state.afterCtrlZ) {
    state.afterCtrlZ = false;
    if (character == L'\r') {
      queue("\x04");
      return true;
    }
  }
  const std::string bytes = win32::utf8(std::wstring_view(&character, 1));
  for (int i = 0; i < repeats; ++i) queue(bytes);
  return state.pendingEnd > 0;
}

}  // namespace

namespace win32 {

void writeToConsole(HANDLE console, std::string_view bytes) noexcept {
  if (state.consoleCalls) {
    writeThroughCalls(console, bytes);
  } else {
    writeText(console, bytes);
  }
}

}  // namespace win32

bool isConsole(Handle handle) noexcept { return win32::isConsoleHandle(native(handle)); }

bool consoleSize(Handle handle, int& rows, int& columns) noexcept {
  SMALL_RECT window{};
  if (!windowOf(native(handle), window)) return false;
  rows = window.Bottom - window.Top + 1;
  columns = window.Right - window.Left + 1;
  return rows > 0 && columns > 0;
}

Handle openControllingConsole() noexcept {
  return handleOf(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
}

void prepareConsoleOutput(Handle handle) noexcept {
  const HANDLE console = native(handle);
  DWORD mode = 0;
  if (state.outputChanged || !GetConsoleMode(console, &mode)) return;
  state.output = console;
  state.savedOutputMode = mode;
  state.savedCodePage = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (GetConsoleScreenBufferInfo(console, &information)) state.savedAttributes = information.wAttributes;
  state.outputChanged = true;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(restoreOutputAtExit);
  }
  // Box characters and names in UTF-8 for whatever writes bytes (the C
  // library's usage text); the display's own go as UTF-16.
  SetConsoleOutputCP(CP_UTF8);
  const char* calls = std::getenv("TLE2ORBEL_CONSOLE_CALLS");
  state.consoleCalls = (calls != nullptr && *calls != '\0') ||
                       !SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                       !takesSequences(console);
  if (!state.consoleCalls) return;
  // The console's calls write the last column of a row without moving on
  // to the next: the display places the cursor itself, and the screen
  // never scrolls under it.
  SetConsoleMode(console, (mode | ENABLE_PROCESSED_OUTPUT) & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
  // Rows and columns from the window's top-left cell, wherever the program
  // started (wine's console otherwise places the cursor relative to the
  // row it started on).
  SMALL_RECT window{};
  if (windowOf(console, window)) SetConsoleWindowInfo(console, TRUE, &window);
}

bool enterRawMode(Handle handle) noexcept {
  if (state.rawActive) return true;
  const HANDLE console = native(handle);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  DWORD raw = (mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) &
              ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  if (!SetConsoleMode(console, raw)) return false;
  state.rawInput = console;
  state.savedInputMode = mode;
  state.pendingNext = state.pendingEnd = 0;
  state.afterCtrlZ = false;
  state.rawActive = true;
  return true;
}

void leaveRawMode() noexcept {
  if (!state.rawActive.exchange(false)) return;
  SetConsoleMode(state.rawInput, state.savedInputMode);
}

bool inRawMode() noexcept { return state.rawActive; }

ByteWait readConsoleByte(Handle handle, bool timed, unsigned char& byte) noexcept {
  if (state.pendingNext < state.pendingEnd) {
    byte = state.pending[state.pendingNext++];
    if (state.pendingNext == state.pendingEnd) state.pendingNext = state.pendingEnd = 0;
    return ByteWait::byte;
  }
  const HANDLE console = native(handle);
  const ULONGLONG deadline = GetTickCount64() + 100;
  for (;;) {
    if (stopRequested() != 0) return ByteWait::stopped;
    DWORD wait = INFINITE;
    if (timed) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return ByteWait::timedOut;
      wait = static_cast<DWORD>(deadline - now);
    }
    const HANDLE waits[2] = {win32::stopEvent(), console};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, wait);
    if (woken == WAIT_OBJECT_0) return ByteWait::stopped;
    if (woken == WAIT_TIMEOUT) return ByteWait::timedOut;
    if (woken != WAIT_OBJECT_0 + 1) return ByteWait::ended;  // the console is gone
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(console, &record, 1, &read)) return ByteWait::ended;
    if (read == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return ByteWait::interrupted;
    if (record.EventType != KEY_EVENT || !queueKey(record.Event.KeyEvent)) continue;
    byte = state.pending[state.pendingNext++];
    if (state.pendingNext == state.pendingEnd) state.pendingNext = state.pendingEnd = 0;
    return ByteWait::byte;
  }
}

void setExitSequence(Handle handle, std::string_view bytes) noexcept {
  const int next = 1 - state.exitIndex;
  ExitSequence& target = state.exitSequences[next];
  const std::size_t length = std::min(bytes.size(), sizeof target.bytes - 1);
  if (length > 0) std::memcpy(target.bytes, bytes.data(), length);
  target.length = static_cast<int>(length);
  state.exitHandle = native(handle);
  state.exitIndex = next;
}

void restoreNow() noexcept {
  leaveRawMode();
  const ExitSequence& sequence = state.exitSequences[state.exitIndex];
  const HANDLE exit = state.exitHandle;
  if (exit != nullptr && sequence.length > 0)
    writeAll(handleOf(exit), std::string_view(sequence.bytes, static_cast<std::size_t>(sequence.length)), 100);
  restoreOutput();
}

void installResizeWatch() noexcept {
  if (state.resizeWatched) return;
  state.resizeWatched = true;
  SMALL_RECT window{};
  if (state.output != nullptr && windowOf(state.output, window)) {
    state.seenRows = window.Bottom - window.Top + 1;
    state.seenColumns = window.Right - window.Left + 1;
  }
}

// A console has no signal for a new size of its window: the size is looked
// at whenever the count is asked for (each frame of the display, each
// interrupted wait for a key).
std::uint32_t resizeCount() noexcept {
  SMALL_RECT window{};
  if (!state.resizeWatched || state.output == nullptr || !windowOf(state.output, window)) return state.resizes;
  const int rows = window.Bottom - window.Top + 1, columns = window.Right - window.Left + 1;
  if (rows != state.seenRows || columns != state.seenColumns) {
    state.seenRows = rows;
    state.seenColumns = columns;
    ++state.resizes;
  }
  return state.resizes;
}

std::uint32_t resumeCount() noexcept { return 0; }  // a console program is not suspended

Handle setStandardOutputApart() noexcept {
  const Handle blocks = duplicate(standardOutput());
  if (blocks == noHandle) return noHandle;
  const Handle screen = openControllingConsole();
  SetStdHandle(STD_OUTPUT_HANDLE, screen != noHandle ? native(screen) : GetStdHandle(STD_ERROR_HANDLE));
  return blocks;
}

}  // namespace tle::platform
