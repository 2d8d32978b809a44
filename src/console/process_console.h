// The console of the running program, built from its standard input and
// output.
//
// The display follows standard output and the keyboard standard input,
// each on its own:
//   standard output a terminal, TERM not "dumb" -> the ANSI terminal
//     display (terminal_display.h), without colour sequences when NO_COLOR
//     is set (to anything, even empty);
//   otherwise (a pipe, a file, TERM=dumb)      -> the plain transcript
//     (plain_transcript.h);
//   standard input a terminal                  -> the raw terminal keyboard
//     (terminal_keyboard.h);
//   otherwise                                  -> keys read as bytes; the
//     end of the input ends the dialogue (promptLine returns false).
//
// ProcessConsole owns the display, the keyboard and the Console, and gives
// the terminal back on every way out (terminal_restore.h): restore() is
// idempotent and is reached from Console::restoreScreen, from the
// destructor, from std::exit (an exit hook) and from the ending signals.
// It installs the signal handlers of terminal_restore.h whatever the
// display and the keyboard are. One ProcessConsole at a time.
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

namespace tle {

// Which display and keyboard a process gets.
struct ConsoleChoice {
  bool terminalDisplay = false;
  bool colour = false;  // only with the terminal display
  bool terminalKeyboard = false;
  friend bool operator==(const ConsoleChoice&, const ConsoleChoice&) = default;
};

// term and noColor are the values of TERM and NO_COLOR (nullptr: not set).
ConsoleChoice chooseConsole(bool outputIsTerminal, bool inputIsTerminal, const char* term, const char* noColor);

class ProcessConsole {
 public:
  // From file descriptors 0 and 1 and the environment.
  ProcessConsole();
  ~ProcessConsole();
  ProcessConsole(const ProcessConsole&) = delete;
  ProcessConsole& operator=(const ProcessConsole&) = delete;

  Console& console() { return *console_; }
  const ConsoleChoice& choice() const { return choice_; }

  // Shows the final screen, puts the terminal's cursor at the console's
  // cursor and gives the terminal its modes back. Idempotent. Then, when a
  // signal asked the program to stop, ends it with that signal (status
  // 128 + its number): so whatever way the program takes out after a stop
  // request, its status tells the signal.
  void restore();

 private:
  ConsoleChoice choice_;
  FdSink output_{1};
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Console> console_;
};

}  // namespace tle
