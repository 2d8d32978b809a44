// tle2orbel: wires the real display, keyboard and files to the driver.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/process_console.h"
#include "console/terminal_restore.h"
#include "conversion/driver.h"
#include "textnum/extended.h"
#include "trap/error_trap.h"
#include "files/file_table.h"
#include "files/held_blocks.h"

namespace {

// "--help" or "--version" as the whole command tail (exactly one argument)
// prints the usage text or the version on standard output and ends the run
// before the screen is drawn or any file is touched: status 0, or 1 when
// standard output cannot be written. Every other tail is a source name, so
// a file named "--help" is converted as "./--help".
std::optional<int> answerOption(int argc, char** argv) {
  static constexpr const char* usage =
      "Usage: tle2orbel [SOURCE-FILE]\n"
      "       tle2orbel --help | --version\n"
      "\n"
      "Converts NASA two-line element files into ORBEL.KEL, labelled element\n"
      "blocks in the current directory. With SOURCE-FILE it converts that one\n"
      "file; without it asks for file names and collects the blocks of every\n"
      "file converted in the run. Each source file grows by a line end (CR LF).\n"
      "A file named --help or --version is converted as ./--help or ./--version.\n"
      "\n"
      "Exit status: 0 every file converted, 1 a file not converted,\n"
      "2 the fatal report, 128 + n after signal n. See tle2orbel(1).\n";
  static const std::string version = "tle2orbel " TLE2ORBEL_VERSION "\n" + std::string(tle::banner) + "\n";
  if (argc != 2) return std::nullopt;
  const char* text = std::strcmp(argv[1], "--help") == 0      ? usage
                     : std::strcmp(argv[1], "--version") == 0 ? version.c_str()
                                                              : nullptr;
  if (text == nullptr) return std::nullopt;
  bool written = std::fputs(text, stdout) >= 0;
  written = std::fflush(stdout) == 0 && written;
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = answerOption(argc, argv)) return *status;
  tle::setArithmeticMode();
  // A file-size limit reached while writing is a short write (code 61),
  // not the end of the process.
  ::signal(SIGXFSZ, SIG_IGN);

  tle::ProcessConsole process;  // restores the terminal on every way out
  // An ending signal first writes the whole blocks gathered for ORBEL.KEL.
  tle::terminal::setLastWork(tle::writeHeldBlocks);
  tle::Console& console = process.console();
  tle::FileTable files(&console);
  tle::ErrorTrap trap;
  try {
    return tle::Driver(console, files, trap).run(tle::commandTail(argc, argv));
  } catch (const tle::RaisedError&) {
    return tle::exitStatus::fatal;
  }
}
