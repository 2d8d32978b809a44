#include "console/process_console.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/ioctl.h>
#include <unistd.h>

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

void restoreAtExit() {
  if (active) active->restore();
}

TerminalOptions terminalOptions(bool colour) {
  TerminalOptions options;
  options.colour = colour;
  options.frameInterval = std::chrono::milliseconds(50);
  winsize size{};
  if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    options.rows = size.ws_row;
    options.columns = size.ws_col;
  }
  return options;
}

}  // namespace

ConsoleChoice chooseConsole(bool outputIsTerminal, bool inputIsTerminal, const char* term, const char* noColor) {
  ConsoleChoice choice;
  choice.terminalDisplay = outputIsTerminal && !(term && std::string_view(term) == "dumb");
  choice.colour = choice.terminalDisplay && noColor == nullptr;
  choice.terminalKeyboard = inputIsTerminal;
  return choice;
}

ProcessConsole::ProcessConsole() {
  choice_ = chooseConsole(isatty(outputFd) == 1, isatty(inputFd) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
  // Also through pipes: a signal that asks for a stop ends the run through
  // its normal way out, with the final screen in the transcript.
  terminal::installSignalRestore();

  if (choice_.terminalDisplay) {
    auto display = std::make_unique<TerminalDisplay>(output_, terminalOptions(choice_.colour));
    display->setExitSequenceHook([](std::string_view bytes) { terminal::setExitSequence(outputFd, bytes); });
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<PlainTranscript>(output_);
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
  if (terminalKeyboard) terminalKeyboard->setResumeHook([this] { console_->redraw(); });

  active = this;
  static bool exitHookInstalled = false;
  if (!exitHookInstalled) {
    exitHookInstalled = true;
    std::atexit(restoreAtExit);
  }
}

ProcessConsole::~ProcessConsole() {
  restore();
  if (active == this) active = nullptr;
}

void ProcessConsole::restore() {
  console_->restoreScreen();
  terminal::setExitSequence(outputFd, {});  // given back: an abrupt end now writes nothing
  terminal::endByRequestedSignal();
}

}  // namespace tle
