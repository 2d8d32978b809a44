// tle2orbel: wires the real display, keyboard and files to the driver.
#include <signal.h>
#include <unistd.h>

#include "console/console.h"
#include "console/plain_transcript.h"
#include "conversion/driver.h"
#include "files/error_trap.h"
#include "files/file_table.h"

int main(int argc, char** argv) {
  tle::setArithmeticMode();
  // A file-size limit reached while writing is a short write (code 61),
  // not the end of the process.
  ::signal(SIGXFSZ, SIG_IGN);

  tle::FdSink out(STDOUT_FILENO);
  tle::PlainTranscript display(out);
  tle::StreamKeyboard keyboard(STDIN_FILENO);
  tle::Console console(keyboard, display);
  tle::FileTable files(&console);
  tle::ErrorTrap trap;
  try {
    return tle::Driver(console, files, trap).run(tle::commandTail(argc, argv));
  } catch (const tle::RaisedError&) {
    return tle::exitStatus::fatal;
  }
}
