// Which display and keyboard the running program gets, and the program's
// console in a child process on a pipe and on a pseudo-terminal.
#include "console/process_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "support/pty.h"

namespace tle {
namespace {

TEST(ProcessConsoleChoice, DisplayFollowsOutputAndKeyboardFollowsInput) {
  struct Case {
    bool outputIsTerminal, inputIsTerminal;
    const char* term;
    const char* noColor;
    ConsoleChoice choice;
  };
  const Case cases[] = {
      {true, true, "xterm-256color", nullptr, {true, true, true}},
      {true, true, "xterm", "1", {true, false, true}},
      {true, true, "xterm", "", {true, false, true}},                    // set, even empty
      {true, true, "dumb", nullptr, {false, false, true, true, false}},  // the line display
      {true, false, "dumb", nullptr, {false, false, false}},             // no one typing: the transcript
      {true, true, nullptr, nullptr, {true, true, true}},
      // Output into a pipe, keys typed: the transcript, and the live screen
      // on the terminal.
      {false, true, "xterm", nullptr, {false, true, true, false, true}},
      {false, true, "xterm", "1", {false, false, true, false, true}},
      {false, true, "dumb", nullptr, {false, false, true, false, true}},
      {true, false, "screen", nullptr, {true, true, false}},  // keys from a pipe, screen shown
      {false, false, "xterm", nullptr, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + (c.noColor ? " NO_COLOR" : ""));
    EXPECT_EQ(chooseConsole(c.outputIsTerminal, c.inputIsTerminal, c.term, c.noColor), c.choice);
  }
}

// A short dialogue as the program holds it.
void dialogue(Console& console) {
  console.clearScreen();
  console.setBackground(1);
  console.printLineEnd();
  console.printText("Banner");
  console.printLineEnd();
  console.setBackground(0);
  while (console.promptLine(" Name ")) {
    Text name = console.nextLineField();
    if (name.str() == "end") break;
    console.setBackground(4);
    console.printText(" [" + name.str() + "] ");
    console.setBackground(0);
    console.printLineEnd();
  }
  console.printLineEnd();
}

std::string readAll(int fd, int firstWaitMs = 2000) {
  std::string text;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, text.empty() ? firstWaitMs : 200) > 0) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(ProcessConsole, ThroughPipesTheOutputIsAPlainTranscriptAndTheEndOfInputEndsTheDialogue) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    {
      ProcessConsole process;
      if (process.choice() != ConsoleChoice{}) _exit(80);
      dialogue(process.console());
    }  // the destructor writes the final screen
    _exit(0);
  }
  close(input[0]);
  close(output[1]);
  const std::string keys = "sat.txt\r\n\x1b[2J\nx\x7fy\r";
  ASSERT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  close(input[1]);
  std::string transcript = readAll(output[0]);
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(transcript,
            "\nBanner\n"
            " Name ? sat.txt\n [sat.txt]\n"
            " Name ? [2J\n [[2J]\n"  // ESC from a pipe is the Esc key: it erased nothing
            " Name ? y\n [y]\n"
            " Name ?\n");
}

TEST(ProcessConsole, OnATerminalTheModesComeBackAfterTheEndAndAfterASignal) {
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM while waiting for a key" : "normal end");
    testing::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int master = pty.master, slave = pty.slave;
    termios before{};
    tcgetattr(slave, &before);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("TERM", "xterm", 1);
      unsetenv("NO_COLOR");
      dup2(slave, 0);
      dup2(slave, 1);
      ProcessConsole process;
      if (!process.choice().terminalDisplay || !process.choice().terminalKeyboard) _exit(80);
      dialogue(process.console());
      std::exit(0);  // the exit hook restores
    }
    std::string shown = readAll(master);  // the banner and the first prompt
    EXPECT_NE(shown.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(shown.find("Banner"), std::string::npos);
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    if (bySignal) {
      kill(child, SIGTERM);
    } else {
      ASSERT_EQ(write(master,
                      "a\x04"
                      "b\rend\r",
                      8),
                8);  // Ctrl-D is only a key ignored
    }
    std::string rest = readAll(master, 1000);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (bySignal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      termios after{};
      tcgetattr(slave, &after);
      EXPECT_EQ(after.c_lflag, before.c_lflag);
      EXPECT_EQ(after.c_iflag, before.c_iflag);
      // The stop ends the dialogue as the end of the keys does: a line end
      // after the prompt, and the cursor shown there.
      EXPECT_NE(rest.find("\x1b[0m\x1b[?25h\x1b[4;1H"), std::string::npos) << rest;
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_NE(rest.find("[ab]"), std::string::npos) << rest;
      termios after{};
      tcgetattr(slave, &after);
      EXPECT_EQ(after.c_lflag, before.c_lflag);
      EXPECT_NE(rest.find("\x1b[0m\x1b[?25h\x1b[7;1H"), std::string::npos) << rest;
    }
  }
}

TEST(ProcessConsole, AStopGivesTheTerminalBackAndContinuingTakesItAgainAndRedraws) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  const int master = pty.master, slave = pty.slave;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own whose parent is in the session: stops are not discarded
    setenv("TERM", "xterm", 1);
    dup2(slave, 0);
    dup2(slave, 1);
    ProcessConsole process;
    dialogue(process.console());
    std::exit(0);
  }
  EXPECT_NE(readAll(master).find("Banner"), std::string::npos);
  auto echoOn = [&] {
    termios modes{};
    tcgetattr(slave, &modes);
    return (modes.c_lflag & ECHO) != 0;
  };
  EXPECT_FALSE(echoOn());
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(echoOn());
  EXPECT_NE(readAll(master).find("\x1b[?25h"), std::string::npos);  // the cursor shown while stopped
  kill(child, SIGCONT);
  std::string redrawn = readAll(master);
  EXPECT_NE(redrawn.find("Banner"), std::string::npos) << redrawn;  // drawn again at once
  EXPECT_FALSE(echoOn());
  ASSERT_EQ(write(master, "end\r", 4), 4);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(echoOn());
}

}  // namespace
}  // namespace tle
