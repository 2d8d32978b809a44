#include "console/process_console.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/line_display.h"
#include "console/plain_transcript.h"
#include "console/terminal_display.h"
#include "console/terminal_keyboard.h"
#include "platform/console_device.h"
#include "platform/stop_requests.h"

namespace tle {

namespace {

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

TerminalOptions terminalOptions(bool colour, platform::Handle handle) {
  TerminalOptions options;
  options.colour = colour;
  options.frameInterval = std::chrono::milliseconds(50);
  options.sizeHandle = handle;
  int rows = 0, columns = 0;
  if (platform::consoleSize(handle, rows, columns)) {
    options.rows = rows;
    options.columns = columns;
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

ProcessConsole::ProcessConsole(bool quiet) {
  const platform::Handle input = platform::standardInput();
  const platform::Handle output = platform::standardOutput();
  // Quiet: no display at all, and the keys read as bytes.
  if (!quiet)
    choice_ = chooseConsole(platform::isConsole(output), platform::isConsole(input), std::getenv("TERM"),
                            std::getenv("NO_COLOR"));
  // Also through pipes: a signal that asks for a stop ends the run through
  // its normal way out, with the final screen in the transcript.
  platform::installStopHandlers();

  const char* term = std::getenv("TERM");
  bool dumb = term && std::string_view(term) == "dumb";
  if (choice_.terminalDisplay || choice_.lineDisplay) platform::prepareConsoleOutput(output);
  if (choice_.terminalDisplay) {
    display_ = terminalScreen(output_, output, false);
  } else if (choice_.lineDisplay) {
    display_ = std::make_unique<LineDisplay>(output_);
  } else if (quiet) {
    display_ = std::make_unique<NullDisplay>();
  } else {
    display_ = std::make_unique<PlainTranscript>(output_);
  }
  if (choice_.liveOnTerminal) {
    tty_ = platform::openControllingConsole();
    const platform::Handle errors = platform::standardError();
    const platform::Handle live = tty_ != platform::noHandle    ? tty_
                                  : platform::isConsole(errors) ? errors
                                                                : platform::noHandle;
    if (live != platform::noHandle) {
      platform::prepareConsoleOutput(live);
      liveSink_ = std::make_unique<FdSink>(live);
      live_ = tty_ != platform::noHandle ? terminalScreen(*liveSink_, tty_, dumb)
                                         : std::make_unique<LineDisplay>(*liveSink_);
      heldOutput_ = std::make_unique<HeldSink>(output_);
      transcript_ = std::make_unique<PlainTranscript>(*heldOutput_);
      display_ = std::make_unique<DisplayPair>(*transcript_, *live_);
    }
  }

  // A screen drawn on a terminal, and standard error a terminal too (the
  // same one, but for a rare 2>/dev/pts/N): its lines wait for the end.
  const bool drawsOnTerminal = choice_.terminalDisplay || choice_.lineDisplay || live_ != nullptr;
  if (drawsOnTerminal && platform::isConsole(platform::standardError()))
    heldErrors_ = std::make_unique<HeldSink>(errors_);

  TerminalKeyboard* terminalKeyboard = nullptr;
  if (choice_.terminalKeyboard) {
    auto keyboard = std::make_unique<TerminalKeyboard>(input);
    terminalKeyboard = keyboard.get();
    keyboard_ = std::move(keyboard);
  } else {
    keyboard_ = std::make_unique<StreamKeyboard>(input);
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
  if (tty_ != platform::noHandle) platform::closeHandle(tty_);
}

void ProcessConsole::restore() {
  console_->restoreScreen();
  if (heldOutput_) heldOutput_->release();     // the live screen is finished: the transcript's turn
  if (heldErrors_) heldErrors_->release();     // then standard error's, below the final screen
  platform::setExitSequence(exitHandle_, {});  // given back: an abrupt end now writes nothing
  platform::endByRequestedSignal();
}

std::unique_ptr<Display> ProcessConsole::terminalScreen(OutputSink& sink, platform::Handle handle, bool dumb) {
  TerminalOptions options = terminalOptions(choice_.colour, handle);
  if (dumb || options.rows < fewestRows || options.columns < fewestColumns) return std::make_unique<LineDisplay>(sink);
  platform::installResizeWatch();
  exitHandle_ = handle;
  auto display = std::make_unique<TerminalDisplay>(sink, options);
  display->setExitSequenceHook([handle](std::string_view bytes) { platform::setExitSequence(handle, bytes); });
  return display;
}

}  // namespace tle
