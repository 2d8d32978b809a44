// Giving the terminal back on every way out of the program.
//
// The program changes two things about a terminal: the modes of its
// keyboard (raw: no echo, no line editing, keys one at a time) and what its
// display shows (colours, a hidden cursor). Both are given back by one
// idempotent restore, reached from every way out:
//   - the normal end and the fatal report: restoreScreen (console.h), and
//     ProcessConsole's exit hook and destructor (process_console.h);
//   - the signals that ask the program to stop (SIGINT (Ctrl-C), SIGTERM,
//     SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF and
//     SIGXCPU, a CPU-time limit): the handler only records the request
//     (stopRequested). A conversion looks at it at each block boundary and
//     a wait for a key at once; the program then ends through its normal
//     way out (whole blocks in the files, the final screen shown, the
//     terminal given back) and endByRequestedSignal ends it with the
//     signal, for the status 128 + the signal's number. A second signal of
//     the same kind while it is ending ends it at once, as SIGPIPE does;
//   - SIGPIPE and SIGABRT: the signal handler does the program's last work
//     (a SIGPIPE from a write under a QuietPipe does nothing: the write
//     fails with EPIPE)
//     (setLastWork), puts the saved modes back (tcsetattr), writes the
//     prepared exit sequence (colours reset, cursor shown at the console's
//     cursor), and raises the signal again with its default action, so
//     that the program ends with the status 128 + the signal's number;
//   - the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and
//     SIGXFSZ: the same; the last work writes only bytes that were whole
//     before the fault (the output's whole blocks);
//   - a signal that was ignored when the program started stays ignored;
//   - SIGTSTP (Ctrl-Z) gives the terminal back the same way before the
//     program stops, and SIGCONT takes it again (raw modes, a full redraw
//     at the next frame).
// The handlers do only async-signal-safe work: tcsetattr, write of bytes
// prepared beforehand, sigaction and raise. They never draw.
//
// This is program-wide state by nature: a signal handler can reach
// nothing else.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string_view>

namespace tle::terminal {

// Saves the modes of the terminal on fd and puts it into raw mode: no
// echo, no line editing, no CR to LF translation, no flow control; the
// signal keys (Ctrl-C, Ctrl-Z, Ctrl-\) still work. False when fd is not a
// terminal. At most one terminal is in raw mode at a time.
bool enterRawMode(int fd);
// Reads from now on wait for a byte (false) or at most a tenth of a second
// (true: VMIN = 0, VTIME = 1). Only while in raw mode.
void setTimedReads(bool timed);
// Puts the saved modes back; nothing when not in raw mode.
void leaveRawMode();
bool inRawMode();

// The bytes written to fd on an abrupt end (at most 63 bytes, cut
// beyond). An empty sequence writes nothing. Safe against a signal
// arriving while it is being replaced.
void setExitSequence(int fd, std::string_view bytes);

// What the handlers do before the program ends or stops: the saved modes
// back, the exit sequence written. Async-signal-safe, and idempotent for
// the modes.
void restoreNow();

// Installs the handlers described above (once; later calls do nothing).
void installSignalRestore();

// Watches for SIGWINCH (once; later calls do nothing). The handler only
// counts: the display reads the new size and redraws in the normal flow,
// at its next frame and when a wait for a key is interrupted by it.
void installResizeWatch();
// Counts the resizes of the terminal since the start.
std::uint32_t resizeCount();

// The work the handler of an ending signal does first, before the
// terminal is given back: it must be async-signal-safe (the output's
// whole blocks kept back, files/held_blocks.h). Installs the handlers of
// the ending signals, terminal or not, if they are not there yet.
void setLastWork(void (*work)() noexcept);

// Counts the times the program was continued after a stop (SIGCONT);
// a display compares it with the count it saw last and draws everything
// again when it grew.
std::uint32_t resumeCount();

// While it lives, a SIGPIPE does not end the program: the write that lost
// its reader fails with EPIPE, as any other failed write of a file does.
// For writes to the output file (a named pipe whose reader left); the
// screen's pipe losing its reader (| head) still ends the program with
// SIGPIPE (status 141), as a pipe's writer is expected to end.
class QuietPipe {
 public:
  QuietPipe() noexcept;
  ~QuietPipe();
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;
};

// The signal that asked the program to stop, or 0.
int stopRequested();
// The signals that ask for a stop, for a wait that must not miss one.
sigset_t stopSignalSet();
// When a signal asked for a stop: gives the terminal back and ends the
// program with that signal (the status 128 + its number). Returns only when
// none did.
void endByRequestedSignal();

}  // namespace tle::terminal
