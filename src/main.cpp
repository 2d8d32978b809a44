// tle2orbel: wires the real display, keyboard and files to the driver.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/process_console.h"
#include "console/standard_descriptors.h"
#include "console/terminal_restore.h"
#include "conversion/command_line.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "files/held_blocks.h"
#include "textnum/extended.h"
#include "trap/error_trap.h"

namespace {

bool fileExists(const char* name) {
  struct stat status {};
  return ::stat(name, &status) == 0;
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
  tle::terminal::restoreNow();
  bool outOfMemory = std::current_exception() == nullptr;
  try {
    if (!outOfMemory) std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  if (outOfMemory) ::_exit(tle::exitStatus::fatal);
  std::abort();
}

// "-o -": the blocks go to what standard output is now, and the screen to
// the terminal where there is one (/dev/tty), otherwise its transcript to
// standard error. Returns the descriptor the blocks go to, or -1 when it
// cannot be set aside.
int setBlocksApartFromScreen() {
  const int blocks = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (blocks < 0) return -1;
  int screen = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (screen >= 0) {
    ::dup2(screen, STDOUT_FILENO);
    ::close(screen);
  } else {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  return blocks;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(onTerminate);
  tle::openClosedStandardDescriptors();  // before anything else is opened
  // The options answer before the screen is drawn or any file is touched.
  const tle::CommandLine line = tle::readCommandLine(argc, argv, fileExists);
  switch (line.action) {
    case tle::CommandLine::Action::help:
      return answer(std::string(tle::usageText));
    case tle::CommandLine::Action::version:
      return answer("tle2orbel " TLE2ORBEL_VERSION "\n" + std::string(tle::banner) + "\n");
    case tle::CommandLine::Action::unknownOption:
      std::fprintf(stderr, "tle2orbel: unknown option %s\n%.*s", line.unknownOption.c_str(),
                   static_cast<int>(tle::usageText.size()), tle::usageText.data());
      return tle::exitStatus::usage;
    case tle::CommandLine::Action::convert:
      break;
  }
  int blocksDescriptor = -1;
  if (line.output == "-") {
    blocksDescriptor = setBlocksApartFromScreen();
    if (blocksDescriptor < 0) {
      std::perror("tle2orbel: standard output");
      return tle::exitStatus::failed;
    }
  }
  tle::setArithmeticMode();
  // A file-size limit reached while writing is a short write (code 61),
  // not the end of the process.
  ::signal(SIGXFSZ, SIG_IGN);

  try {
    // Restores the terminal on every way out, and after a signal that
    // asked for a stop ends the program with it (status 128 + N).
    tle::ProcessConsole process;
    // An ending signal first writes the whole blocks gathered for ORBEL.KEL.
    tle::terminal::setLastWork(tle::writeHeldBlocks);
    tle::Console& console = process.console();
    tle::FileTable files(&console);
    tle::ErrorTrap trap;
    tle::Driver driver(console, files, trap);
    driver.setStopCheck([] { return tle::terminal::stopRequested() != 0; });
    // A script reads the screen's transcript; each failure also goes to
    // standard error, one line each.
    tle::FdSink errors(2);
    if (::isatty(1) != 1) {
      driver.setFailureReport([&errors](std::string_view failure) {
        errors.write(std::string(tle::message::reportPrefix) + std::string(failure) + "\n");
      });
    }
    if (blocksDescriptor >= 0) {
      driver.setOutputDescriptor(blocksDescriptor);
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
