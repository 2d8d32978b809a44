// The console of the running program, built from its standard input and
// output.
//
// The display follows standard output and the keyboard standard input:
//   standard output a terminal, TERM not "dumb" -> the ANSI terminal
//     display (terminal_display.h) of the terminal's size, redrawn when it
//     is resized; below 20 columns or 5 rows the line display
//     (line_display.h) instead;
//   standard output and input terminals, TERM=dumb -> the line display;
//   standard output not a terminal (a pipe, a file) -> the plain
//     transcript (plain_transcript.h), as it is; and when standard input is
//     a terminal (| tee, > log), the live screen besides it on the
//     controlling terminal (/dev/tty): the ANSI display, or the line
//     display with TERM=dumb or below 20 x 5; where /dev/tty cannot be
//     opened, the line display on standard error when that is a terminal.
//     Beside a live screen the transcript is held until the program ends
//     (restore), then written at once: what tee echoes of it would
//     otherwise land in the screen being drawn;
//   otherwise (TERM=dumb, keys from a pipe)     -> the plain transcript;
//   standard input a terminal                  -> the raw terminal keyboard
//     (terminal_keyboard.h);
//   otherwise                                  -> keys read as bytes; the
//     end of the input ends the dialogue (promptLine returns false).
// The ANSI display sends no colour sequence when NO_COLOR is set (to
// anything, even empty).
//
// ProcessConsole owns the display, the keyboard and the Console, and gives
// the terminal back on every way out (platform/console_device.h):
// restore() is idempotent and is reached from Console::restoreScreen, from
// the destructor, from std::exit (an exit hook) and from the ending
// signals. Lines for standard error (errorOutput) wait for it when they
// would otherwise land in the screen being drawn. It installs the stop
// handlers (platform/stop_requests.h) whatever the display and the
// keyboard are. One ProcessConsole at a time.
//
//   int main(int argc, char** argv) {
//     tle::ProcessConsole process;
//     tle::Console& console = process.console();
//     ... run the program on console, with commandTail(argc, argv) ...
//     console.restoreScreen();
//   }
#pragma once

#include <memory>

#include "console/console.h"
#include "console/display.h"
#include "platform/file_handle.h"

namespace tle {

// Which display and keyboard a process gets.
struct ConsoleChoice {
  bool terminalDisplay = false;  // the ANSI display on standard output
  bool colour = false;           // only with an ANSI display
  bool terminalKeyboard = false;
  bool lineDisplay = false;  // the line display on standard output
  // The transcript on standard output, the live screen on /dev/tty.
  bool liveOnTerminal = false;
  friend bool operator==(const ConsoleChoice&, const ConsoleChoice&) = default;
};

// term and noColor are the values of TERM and NO_COLOR (nullptr: not set).
// The terminal's size is not part of the choice: ProcessConsole takes the
// line display for a terminal below 20 x 5.
ConsoleChoice chooseConsole(bool outputIsTerminal, bool inputIsTerminal, const char* term, const char* noColor);

class ProcessConsole {
 public:
  // From standard input and output and the environment; quiet: no
  // display (nothing is shown), the keys read as bytes.
  explicit ProcessConsole(bool quiet = false);
  ~ProcessConsole();
  ProcessConsole(const ProcessConsole&) = delete;
  ProcessConsole& operator=(const ProcessConsole&) = delete;

  Console& console() { return *console_; }
  const ConsoleChoice& choice() const { return choice_; }

  // Where the program's lines for standard error go: standard error
  // itself, or, when standard error is a terminal and the screen is drawn
  // on a terminal (`tle2orbel > log`, `| tee log`), a hold that restore()
  // writes out once the terminal is given back, so that no line lands in
  // the screen while it is drawn.
  OutputSink& errorOutput() { return heldErrors_ ? static_cast<OutputSink&>(*heldErrors_) : errors_; }

  // Shows the final screen, puts the terminal's cursor at the console's
  // cursor and gives the terminal its modes back. Idempotent. Then, when a
  // signal asked the program to stop, ends it with that signal (status
  // 128 + its number): so whatever way the program takes out after a stop
  // request, its status tells the signal.
  void restore();

 private:
  // The display for a terminal on `handle`: ANSI, or lines when it is too
  // small or dumb.
  std::unique_ptr<Display> terminalScreen(OutputSink& sink, platform::Handle handle, bool dumb);

  ConsoleChoice choice_;
  FdSink output_{platform::standardOutput()};
  platform::Handle tty_ = platform::noHandle;                 // /dev/tty, for the live screen
  platform::Handle exitHandle_ = platform::standardOutput();  // where the exit sequence goes
  std::unique_ptr<FdSink> liveSink_;
  std::unique_ptr<HeldSink> heldOutput_;  // the transcript beside the live screen
  FdSink errors_{platform::standardError()};
  std::unique_ptr<HeldSink> heldErrors_;  // standard error, on the terminal drawn on
  std::unique_ptr<Display> transcript_;   // standard output, beside the live screen
  std::unique_ptr<Display> live_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Console> console_;
};

}  // namespace tle
