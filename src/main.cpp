// tle2orbel: wires the real display, keyboard and files to the driver.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/process_console.h"
#include "conversion/command_line.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "files/held_blocks.h"
#include "platform/command_line.h"
#include "platform/console_device.h"
#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "platform/stop_requests.h"
#include "textnum/extended.h"
#include "trap/error_trap.h"

namespace {

bool fileExists(const char* name) {
  tle::platform::FileStatus status;
  return tle::platform::statusOf(name, status);
}

// Prints text on standard output: status 0, or 1 when it cannot be written.
int answer(const std::string& text) {
  bool written = std::fputs(text.c_str(), stdout) >= 0;
  written = std::fflush(stdout) == 0 && written;
  return written ? 0 : 1;
}

// With memory so short that the C++ runtime could not even set aside its
// reserve for throwing (std::bad_alloc cannot be thrown), it ends the
// program here: out of memory outside any handler's reach, the status of
// the fatal report, without a word on standard error. Any other cause is a
// fault: the terminal is given back, then abort().
[[noreturn]] void onTerminate() {
  tle::writeHeldBlocks();  // the whole blocks gathered reach ORBEL.KEL first
  tle::platform::restoreNow();
  bool outOfMemory = std::current_exception() == nullptr;
  try {
    if (!outOfMemory) std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  if (outOfMemory) std::_Exit(tle::exitStatus::fatal);
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for from the first moment on ends
  // the run through its way out, with the final screen in the transcript.
  tle::platform::installStopHandlers();
  std::set_terminate(onTerminate);
  // Blocks for a standard output closed by the caller would be lost unseen.
  tle::platform::FileStatus outputStatus;
  const bool outputWasClosed = !tle::platform::status(tle::platform::standardOutput(), outputStatus);
  tle::platform::openClosedStandardHandles();  // before anything else is opened
  // The options answer before the screen is drawn or any file is touched.
  const tle::platform::ProgramArguments arguments(argc, argv);  // in UTF-8
  const tle::CommandLine line = tle::readCommandLine(arguments.count(), arguments.values(), fileExists);
  switch (line.action) {
    case tle::CommandLine::Action::help:
      return answer(std::string(tle::usageText));
    case tle::CommandLine::Action::version:
      return answer("tle2orbel " TLE2ORBEL_VERSION "\n" + std::string(tle::banner) + "\n");
    case tle::CommandLine::Action::unknownOption:
      std::fprintf(stderr, "tle2orbel: %s\n%.*s", line.problem.c_str(), static_cast<int>(tle::tryHelpText.size()),
                   tle::tryHelpText.data());
      return tle::exitStatus::usage;
    case tle::CommandLine::Action::convert:
      break;
  }
  // "-o -": the blocks go to what standard output is now, and the screen
  // to the terminal where there is one. Without a terminal to draw on the
  // run is quiet: standard error keeps only the failure and summary lines.
  bool quiet = line.quiet;
  tle::platform::Handle blocksDescriptor = tle::platform::noHandle;
  if (line.output == "-") {
    const tle::platform::Handle terminal = tle::platform::openControllingConsole();
    if (terminal == tle::platform::noHandle)
      quiet = true;
    else
      tle::platform::closeHandle(terminal);
    blocksDescriptor = tle::platform::setStandardOutputApart();
    if (blocksDescriptor == tle::platform::noHandle) {
      const std::string words = tle::platform::systemWords(tle::platform::lastError());
      std::fprintf(stderr, "tle2orbel: standard output: %s\n", words.c_str());
      return tle::exitStatus::failed;
    }
  }
  tle::setArithmeticMode();
  // A file-size limit reached while writing is a failed write (code 61,
  // "over the file-size limit"), not the end of the process.
  tle::platform::ignoreFileSizeLimit();

  try {
    // Restores the terminal on every way out, and after a signal that
    // asked for a stop ends the program with it (status 128 + N).
    tle::ProcessConsole process(quiet);
    // An ending signal first writes the whole blocks gathered for ORBEL.KEL.
    tle::platform::setLastWork(tle::writeHeldBlocks);
    tle::Console& console = process.console();
    tle::FileTable files(&console);
    tle::ErrorTrap trap;
    tle::Driver driver(console, files, trap);
    driver.setStopCheck([] { return tle::platform::stopRequested() != 0; });
    // A script reads the screen's transcript; each failure also goes to
    // standard error, one line each (held to the end when standard error
    // is the terminal the screen is drawn on).
    tle::OutputSink& errors = process.errorOutput();
    if (quiet || !tle::platform::isConsole(tle::platform::standardOutput())) {
      driver.setFailureReport([&errors](std::string_view failure) {
        errors.write(std::string(tle::message::reportPrefix) + std::string(failure) + "\n");
      });
    }
    driver.setStrict(line.strict);
    if (blocksDescriptor != tle::platform::noHandle) {
      driver.setOutputDescriptor(blocksDescriptor);
      if (outputWasClosed) driver.setStandardOutputClosed();
    } else if (!line.output.empty()) {
      driver.setOutput(line.output);
    }
    int status = driver.run(line.sources);
    files.closeAllFiles();
    process.restore();
    return status;
  } catch (const tle::RaisedError&) {
    return tle::exitStatus::fatal;
  } catch (const std::bad_alloc&) {
    // Out of memory before the console could show anything (error 7).
    return tle::exitStatus::fatal;
  }
}
