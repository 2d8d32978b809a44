/*
 * Chooses displays and a keyboard from what descriptors 0 and 1 are, joins them to one Console,
 * and gives the terminal back at the end. The constructor builds in order of dependence: displays
 * and keyboard first, then the Console that uses them, then the exit hook that reaches it. The
 * destructor and the hook both end in restore().
 */
#include "console/process_console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/line_display.h"
#include "console/plain_transcript.h"
#include "console/terminal_display.h"
#include "console/terminal_keyboard.h"
#include "console/terminal_restore.h"

namespace tle {

namespace {

constexpr int inputFd = 0;
constexpr int outputFd = 1;

// The one ProcessConsole, for the exit hook.
ProcessConsole* active = nullptr;

// std::exit does not destroy local objects, so a ProcessConsole in main is reached through this
// hook. After its destructor has run, active is null and the hook does nothing.
void restoreAtExit() {
  if (active) active->restore();
}

// Below this size the screen is shown as lines.
constexpr int fewestRows = 5;
constexpr int fewestColumns = 20;

TerminalOptions terminalOptions(bool colour, int fd) {
  TerminalOptions options;
  options.colour = colour;
  options.frameInterval = std::chrono::milliseconds(50);
  options.sizeFd = fd;
  winsize size{};
  // A failed call or a zero size keeps the default rows and columns of TerminalOptions.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    options.rows = size.ws_row;
    options.columns = size.ws_col;
  }
  return options;
}

}  // namespace

// With output to a pipe, keys from a terminal, TERM=xterm and NO_COLOR unset, liveOnTerminal,
// colour and terminalKeyboard are true and both display flags false.
ConsoleChoice chooseConsole(bool outputIsTerminal, bool inputIsTerminal, const char* term, const char* noColor) {
  ConsoleChoice choice;
  bool dumb = term && std::string_view(term) == "dumb";
  choice.terminalDisplay = outputIsTerminal && !dumb;
  choice.lineDisplay = outputIsTerminal && dumb && inputIsTerminal;
  choice.liveOnTerminal = !outputIsTerminal && inputIsTerminal;
  choice.colour = (choice.terminalDisplay || (choice.liveOnTerminal && !dumb)) && noColor == nullptr;
  choice.terminalKeyboard = inputIsTerminal;
  return choice;
}

ProcessConsole::ProcessConsole() {
  choice_ = chooseConsole(isatty(outputFd) == 1, isatty(inputFd) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
  // Also through pipes: a signal that asks for a stop ends the run through
  // its normal way out, with the final screen in the transcript.
  terminal::installSignalRestore();

  const char* term = std::getenv("TERM");
  bool dumb = term && std::string_view(term) == "dumb";
  if (choice_.terminalDisplay) {
    display_ = terminalScreen(output_, outputFd, false);
  } else if (choice_.lineDisplay) {
    display_ = std::make_unique<LineDisplay>(output_);
  } else {
    display_ = std::make_unique<PlainTranscript>(output_);
  }
  if (choice_.liveOnTerminal) {
    ttyFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Without /dev/tty, standard error serves if it is a terminal. Otherwise liveFd is -1 and the
    // plain transcript made above stays the only display.
    int liveFd = ttyFd_ >= 0 ? ttyFd_ : isatty(2) == 1 ? 2 : -1;
    if (liveFd >= 0) {
      liveSink_ = std::make_unique<FdSink>(liveFd);
      live_ = ttyFd_ >= 0 ? terminalScreen(*liveSink_, ttyFd_, dumb) : std::make_unique<LineDisplay>(*liveSink_);
      heldOutput_ = std::make_unique<HeldSink>(output_);
      transcript_ = std::make_unique<PlainTranscript>(*heldOutput_);
      display_ = std::make_unique<DisplayPair>(*transcript_, *live_);
    }
  }

  TerminalKeyboard* terminalKeyboard = nullptr;
  if (choice_.terminalKeyboard) {
    auto keyboard = std::make_unique<TerminalKeyboard>(inputFd);
    terminalKeyboard = keyboard.get();
    keyboard_ = std::move(keyboard);
  } else {
    keyboard_ = std::make_unique<StreamKeyboard>(inputFd);
  }

  console_ = std::make_unique<Console>(*keyboard_, *display_);
  // Set only now because the hook uses console_. It captures this, which stays valid because the
  // class cannot be copied or moved.
  if (terminalKeyboard) terminalKeyboard->setResumeHook([this] { console_->redraw(); });

  // restore() dereferences console_, so active must not be set before the Console exists.
  active = this;
  static bool exitHookInstalled = false;
  if (!exitHookInstalled) {
    exitHookInstalled = true;
    std::atexit(restoreAtExit);
  }
}

ProcessConsole::~ProcessConsole() {
  // Comes before the close, since the last output of the live screen may still go to ttyFd_.
  restore();
  if (active == this) active = nullptr;
  if (ttyFd_ >= 0) ::close(ttyFd_);
}

// The order matters: restoreScreen() comes first so that the live screen is done before the held
// transcript goes out. endByRequestedSignal() comes last because it may end the process, and later
// steps would then be lost.
void ProcessConsole::restore() {
  console_->restoreScreen();
  if (heldOutput_) heldOutput_->release();  // the live screen is finished: the transcript's turn
  terminal::setExitSequence(exitFd_, {});   // given back: an abrupt end now writes nothing
  terminal::endByRequestedSignal();
}

std::unique_ptr<Display> ProcessConsole::terminalScreen(OutputSink& sink, int fd, bool dumb) {
  TerminalOptions options = terminalOptions(choice_.colour, fd);
  // A terminal of 20 x 5 still gets the ANSI display; 19 columns or 4 rows get lines. The line
  // display leaves exitFd_ as it was and sets no exit sequence hook.
  if (dumb || options.rows < fewestRows || options.columns < fewestColumns) return std::make_unique<LineDisplay>(sink);
  terminal::installResizeWatch();
  // Remembered so that restore() empties the exit sequence for the same descriptor the hook below
  // sets it for.
  exitFd_ = fd;
  auto display = std::make_unique<TerminalDisplay>(sink, options);
  display->setExitSequenceHook([fd](std::string_view bytes) { terminal::setExitSequence(fd, bytes); });
  return display;
}

}  // namespace tle
