// Raw mode, the timed Esc read and the restore on a signal, on a real
// pseudo-terminal (platform/console_device.h, platform/stop_requests.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/terminal_keyboard.h"
#include "platform/console_device.h"
#include "platform/stop_requests.h"
#include "support/pty.h"

namespace tle {
namespace {

using testing::Pty;

// What the code wrote to the terminal, waiting up to a second for it.
std::string shownOn(Pty& pty) {
  pty.drain(1000, 50);
  return pty.shown;
}

termios modesOf(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return modes;
}

TEST(TerminalRestore, RawModeIsEnteredAndLeftIdempotently) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before = modesOf(pty.slave);
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(platform::enterRawMode(pty.slave));
  termios raw = modesOf(pty.slave);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON));
  EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl-C still interrupts
  EXPECT_FALSE(raw.c_iflag & ICRNL);
  platform::leaveRawMode();
  platform::leaveRawMode();
  termios after = modesOf(pty.slave);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(TerminalRestore, TerminalKeyboardTellsALoneEscFromAnArrow) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    TerminalKeyboard keyboard(pty.slave);
    ASSERT_TRUE(pty.type("a\x1b"));
    EXPECT_EQ(keyboard.nextKey(), (Key{Key::Kind::character, 'a'}));
    EXPECT_EQ(keyboard.nextKey(), (Key{Key::Kind::escape, 27}));  // after the tenth of a second
    ASSERT_TRUE(pty.type("\x1b[D\x1b[A\r"));
    EXPECT_EQ(keyboard.nextKey()->kind, Key::Kind::left);
    EXPECT_EQ(keyboard.nextKey()->kind, Key::Kind::other);
    EXPECT_EQ(keyboard.nextKey()->kind, Key::Kind::enter);
    ASSERT_TRUE(pty.type("z"));
    EXPECT_EQ(keyboard.nextKey(), (Key{Key::Kind::character, 'z'}));  // waiting reads again
    EXPECT_FALSE(modesOf(pty.slave).c_lflag & ECHO);
  }
  EXPECT_TRUE(modesOf(pty.slave).c_lflag & ECHO);  // given back at the end
}

constexpr const char* exitSequence = "\x1b[?25h\x1b[7;15H";

// In a child: raw mode on the terminal, an exit sequence, then a signal.
void childEndsBySignal(const Pty& pty, int signal) {
  platform::installStopHandlers();
  if (!platform::enterRawMode(pty.slave)) _exit(90);
  platform::setExitSequence(pty.slave, exitSequence);
  raise(signal);                     // recorded: a request to stop
  platform::endByRequestedSignal();  // the way out of the program after it
  _exit(91);                         // not reached: the signal ends the child
}

// In a child: a stop request, one of another kind, then a second of the
// first kind.
void childEndsBySecondSignal(const Pty& pty, int signal) {
  platform::installStopHandlers();
  if (!platform::enterRawMode(pty.slave)) _exit(90);
  platform::setExitSequence(pty.slave, exitSequence);
  raise(signal);
  if (platform::stopRequested() != signal || !platform::inRawMode()) _exit(92);
  raise(signal == SIGUSR1 ? SIGUSR2 : SIGUSR1);  // another kind: the first stop stands
  if (platform::stopRequested() != signal) _exit(93);
  raise(signal);
  _exit(91);  // not reached
}

// Runs `child` in a forked process (no core files) on a fresh terminal: it
// ends by `signal`, the terminal's modes are as before and the exit
// sequence reached the terminal.
void expectEndsBySignalWithTheTerminalBack(int signal, void (*child)(const Pty&, int)) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before = modesOf(pty.slave);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    child(pty, signal);
    _exit(91);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
  EXPECT_EQ(WTERMSIG(status), signal);  // the shell reports 128 + signal
  termios after = modesOf(pty.slave);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_NE(shownOn(pty).find(exitSequence), std::string::npos);
}

TEST(TerminalRestore, ASignalGivesTheTerminalBackAndEndsWithTheSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    expectEndsBySignalWithTheTerminalBack(signal, childEndsBySignal);
  }
}

// The signals that end the program at once, without waiting for it to
// find a way out: the terminal is given back by the handler itself.
TEST(TerminalRestore, AFaultGivesTheTerminalBackAndEndsAtOnce) {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    expectEndsBySignalWithTheTerminalBack(signal, childEndsBySignal);  // ends in raise(), before the way out
  }
}

// A stop request leaves the program running until it looks; a second
// signal of the same kind ends it at once, another kind does not.
TEST(TerminalRestore, AStopIsRecordedAndASecondOfTheSameKindEndsAtOnce) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU}) {
    SCOPED_TRACE(strsignal(signal));
    expectEndsBySignalWithTheTerminalBack(signal, childEndsBySecondSignal);
  }
}

TEST(TerminalRestore, ExitSequenceIsCutToItsRoom) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::setExitSequence(pty.slave, std::string(100, 'x'));
    platform::restoreNow();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::string written = shownOn(pty);
  EXPECT_EQ(written, std::string(63, 'x'));
}

}  // namespace
}  // namespace tle
