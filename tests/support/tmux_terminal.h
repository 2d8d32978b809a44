// A real terminal for the end-to-end tests: a tmux server of its own with
// one window of a chosen size runs a shell command in a temporary folder,
// keys are typed with send-keys and the screen is read back with
// capture-pane, as text or cell by cell with its colours. Also the same
// dialogue run through pipes, to compare with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace tle::testing {

// The source file every test folder gets under each of its names.
inline const std::string tmuxSourceSet = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");

inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

inline std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// What the shell around the command does besides keeping its status.
enum class AroundCommand {
  statusOnly,
  // The shell survives a Ctrl-C meant for the command (a trap with a
  // command, so the command still gets the default action), records the
  // terminal's modes before and after it (before.txt, after.txt), then
  // prints "shell>", reads one line and echoes it as "echoed:<line>": see
  // expectTerminalGivenBack.
  checkGiveBack,
};

// A tmux server of its own with one window of the given size, running
// `command` in a folder of its own; the command's status goes to
// status.txt.
class Terminal {
 public:
  Terminal(int columns, int rows, const std::string& command, const std::vector<std::string>& files,
           AroundCommand around = AroundCommand::statusOnly)
      : columns_(columns), rows_(rows) {
    static int sessions = 0;
    socket_ = "tle2orbel-window-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    for (const std::string& name : files) dir_.write(name, tmuxSourceSet);
    const bool check = around == AroundCommand::checkGiveBack;
    std::string script = std::string(check ? "trap : INT; " : "") + "cd " + shellQuoted(dir_.path()) + " && " +
                         (check ? "stty -g > before.txt; " : "") + "env -u NO_COLOR TERM=screen " + command +
                         "; echo $? > status.txt; " +
                         (check ? "stty -g > after.txt; printf 'shell>'; read line; echo \"echoed:$line\"; " : "") +
                         "sleep 60";
    shell(tmux() + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s t " +
          shellQuoted("exec /bin/sh -c " + shellQuoted(script)) + " 2>&1");
  }
  ~Terminal() { shell(tmux() + " kill-server 2>/dev/null"); }

  void type(const std::string& text) { shell(tmux() + " send-keys -t t -l " + shellQuoted(text)); }
  void keys(const std::string& names) { shell(tmux() + " send-keys -t t " + names); }
  void resize(int columns, int rows) {
    shell(tmux() + " resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    columns_ = columns;
    rows_ = rows;
  }
  std::vector<std::string> rows() {
    std::vector<std::string> lines;
    std::istringstream in(shell(tmux() + " capture-pane -p -N -t t"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string screen() {
    std::string text;
    for (const std::string& row : rows()) text += row + "\n";
    return text;
  }
  // The screen cell by cell, with its colours.
  Pane pane() { return parsePane(shell(tmux() + " capture-pane -p -e -N -t t"), columns_, rows_); }
  // The terminal's cursor as {row, column}, 1-based.
  std::pair<int, int> cursor() {
    std::istringstream position(shell(tmux() + " display -p -t t '#{cursor_y} #{cursor_x}'"));
    int row = 0, column = 0;
    position >> row >> column;
    return {row + 1, column + 1};
  }
  // The text of the row the terminal's cursor stands on.
  std::string cursorRow() {
    int row = std::atoi(shell(tmux() + " display -p -t t '#{cursor_y}'").c_str());
    std::vector<std::string> all = rows();
    return row >= 0 && row < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(row)] : "";
  }
  // Waits up to ten seconds for the screen to hold the text.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits up to `seconds` (ten by default) for the cursor's row to hold the text.
  bool waitForCursorRow(const std::string& text, int seconds = 10) {
    for (int i = 0; i < 20 * seconds; ++i) {
      if (cursorRow().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the cursor's row, without its trailing blanks, to be the text.
  bool waitForCursorRowToBe(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      std::string row = cursorRow();
      row.erase(row.find_last_not_of(' ') + 1);
      if (row == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the cursor's row to no longer hold the text (an erased line).
  bool waitForCursorRowWithout(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (cursorRow().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::optional<std::string> status() { return firstLine("status.txt"); }
  // Waits up to twenty seconds for the folder's file to hold a line.
  std::optional<std::string> firstLine(const std::string& name) {
    for (int i = 0; i < 400; ++i) {
      std::ifstream in(dir_.file(name));
      std::string content;
      if (in && std::getline(in, content)) return content;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  // With AroundCommand::checkGiveBack, once the command has ended: the
  // terminal's modes are those from before it, and the shell reads and
  // echoes a typed line, which it can only do when the modes were given
  // back.
  void expectTerminalGivenBack() {
    std::optional<std::string> before = firstLine("before.txt"), after = firstLine("after.txt");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before);
    ASSERT_TRUE(waitFor("shell>"));
    type("hello");
    keys("Enter");
    EXPECT_TRUE(waitFor("echoed:hello")) << screen();
    EXPECT_NE(screen().find("shell>hello"), std::string::npos) << screen();  // echoed while typed
  }
  TempDir& dir() { return dir_; }

 private:
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  int columns_, rows_;
  std::string socket_;
  TempDir dir_;
};

inline bool tmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

#define SKIP_WITHOUT_TMUX() \
  if (!::tle::testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

// The same dialogue through pipes: its transcript and its ORBEL.KEL.
struct PipeRun {
  std::string transcript;
  std::string output;
};
inline PipeRun runThroughPipes(const std::vector<std::string>& files, const std::string& typed,
                               const std::vector<std::string>& arguments = {}) {
  TempDir dir;
  for (const std::string& name : files) dir.write(name, tmuxSourceSet);
  ProgramResult r = runProgram(dir.path(), arguments, typed);
  return {r.output, readAll(dir.file("ORBEL.KEL"))};
}

}  // namespace tle::testing
