// The program on real terminals of several sizes, through `| tee`, on a
// dumb terminal and with fast keys: a detached tmux session runs it, keys
// are typed with send-keys, the screen is read back with capture-pane. What
// it writes into ORBEL.KEL and into a pipe is compared with a run of the
// same dialogue through pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using testing::readAll;

const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");
using testing::banner;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// A tmux server of its own with one window of the given size, running
// `command` in a folder of its own; the command's status goes to
// status.txt.
class Terminal {
 public:
  Terminal(int columns, int rows, const std::string& command, const std::vector<std::string>& files) {
    static int sessions = 0;
    socket_ = "tle2orbel-window-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    for (const std::string& name : files) dir_.write(name, workedExample);
    std::string script = "cd " + shellQuoted(dir_.path()) + " && env -u NO_COLOR TERM=screen " + command +
                         "; echo $? > status.txt; sleep 60";
    shell(tmux() + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s t " +
          shellQuoted("exec /bin/sh -c " + shellQuoted(script)) + " 2>&1");
  }
  ~Terminal() { shell(tmux() + " kill-server 2>/dev/null"); }

  void type(const std::string& text) { shell(tmux() + " send-keys -t t -l " + shellQuoted(text)); }
  void keys(const std::string& names) { shell(tmux() + " send-keys -t t " + names); }
  void resize(int columns, int rows) {
    shell(tmux() + " resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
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
  // Waits for the cursor's row to hold the text.
  bool waitForCursorRow(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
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
  std::optional<std::string> status() {
    for (int i = 0; i < 400; ++i) {
      std::ifstream in(dir_.file("status.txt"));
      std::string content;
      if (in && std::getline(in, content)) return content;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  testing::TempDir& dir() { return dir_; }

 private:
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
  testing::TempDir dir_;
};

bool tmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

#define SKIP_WITHOUT_TMUX() \
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

// The same dialogue through pipes: its transcript and its ORBEL.KEL.
struct PipeRun {
  std::string transcript;
  std::string output;
};
PipeRun runThroughPipes(const std::vector<std::string>& files, const std::string& typed,
                        const std::vector<std::string>& arguments = {}) {
  testing::TempDir dir;
  for (const std::string& name : files) dir.write(name, workedExample);
  testing::ProgramResult r = testing::runProgram(dir.path(), arguments, typed);
  return {r.output, readAll(dir.file("ORBEL.KEL"))};
}

const std::vector<std::string> sixFiles = {"f1.tle", "f2.tle", "f3.tle", "f4.tle", "f5.tle", "f6.tle"};

std::string sixFilesTyped() {
  std::string typed;
  for (std::size_t i = 0; i < sixFiles.size(); ++i)
    typed += sixFiles[i] + (i + 1 < sixFiles.size() ? "\ny\n" : "\nn\n");
  return typed;
}

struct Size {
  int columns, rows;
};

class TmuxWindow : public ::testing::TestWithParam<Size> {};

// Six files in one dialogue: after every step the prompt, the typed name,
// the result and the question are on the screen, on the cursor's row.
TEST_P(TmuxWindow, TheDialogueOfSixFilesStaysVisible) {
  SKIP_WITHOUT_TMUX();
  Size size = GetParam();
  Terminal terminal(size.columns, size.rows, shellQuoted(testing::programPath()), sixFiles);
  for (std::size_t i = 0; i < sixFiles.size(); ++i) {
    SCOPED_TRACE(sixFiles[i]);
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
    terminal.type(sixFiles[i]);
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? " + sixFiles[i])) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
    std::vector<std::string> rows = terminal.rows();
    std::string screen = terminal.screen();
    EXPECT_NE(screen.find(" Running...  Number of satellites:  1"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Result in the file ORBEL.KEL"), std::string::npos) << screen;
    terminal.type(i + 1 < sixFiles.size() ? "y" : "n");
    ASSERT_TRUE(terminal.waitForCursorRow(i + 1 < sixFiles.size() ? "(y/n) ? y" : "(y/n) ? n")) << terminal.screen();
    terminal.keys("Enter");
  }
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_EQ(readAll(terminal.dir().file("ORBEL.KEL")), runThroughPipes(sixFiles, sixFilesTyped()).output);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TmuxWindow, ::testing::Values(Size{60, 20}, Size{80, 24}, Size{80, 25}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
                         });

// A resize in the middle of a conversion redraws the window from the
// model, and changes neither ORBEL.KEL nor the transcript (here in a file,
// the screen on the terminal).
TEST(TmuxResize, AResizeDuringAConversionRedrawsAndChangesNoOutput) {
  SKIP_WITHOUT_TMUX();
  Terminal terminal(80, 25, shellQuoted(testing::programPath()) + " > log", {});
  const long sets = 40000;
  testing::writeCatalogue(terminal.dir().file("big.tle"), sets);
  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("big.tle");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Running...  Number of satellites:")) << terminal.screen();
  terminal.resize(50, 15);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string small = terminal.screen();
  terminal.resize(80, 25);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> rows = terminal.rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, banner.size()), banner) << terminal.screen();
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
  EXPECT_NE(terminal.screen().find(" Running...  Number of satellites:  40000"), std::string::npos);
  // The window of 15 rows held the running line, and no row was garbled.
  EXPECT_NE(small.find(" Running...  Number of satellites:"), std::string::npos) << small;
  for (const std::string& row : terminal.rows()) EXPECT_LE(row.size(), 80u);
  terminal.type("n");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.status());
  testing::TempDir dir;
  testing::writeCatalogue(dir.file("big.tle"), sets);
  testing::ProgramResult r = testing::runProgram(dir.path(), {}, "big.tle\nn\n", 60);
  EXPECT_EQ(readAll(terminal.dir().file("log")), r.output);
  // The final screen, drawn after the resizes, is the transcript's.
  std::string shown;
  for (std::string row : terminal.rows()) shown += row.erase(row.find_last_not_of(' ') + 1) + "\n";
  shown.erase(shown.find_last_not_of('\n') + 1);
  EXPECT_EQ(shown + "\n", r.output);
  EXPECT_EQ(std::filesystem::file_size(terminal.dir().file("ORBEL.KEL")),
            std::filesystem::file_size(dir.file("ORBEL.KEL")));
  EXPECT_TRUE(readAll(terminal.dir().file("ORBEL.KEL")) == readAll(dir.file("ORBEL.KEL")));
}

// With the output into a pipe or on a dumb terminal the dialogue is still
// seen at the keyboard before any key, with its echo; the pipe gets the
// transcript of today, byte for byte.
TEST(TmuxLines, TeeAndDumbTerminalsShowTheDialogueAsItHappens) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* name;
    std::string command;  // after the program's path
    bool logged;
  };
  const std::string program = shellQuoted(testing::programPath());
  const Case cases[] = {
      {"| tee log", program + " | tee log", true},
      {"> log", program + " > log", true},
      {"TERM=dumb", "TERM=dumb " + program, false},
      {"TERM=dumb | tee log", "TERM=dumb " + program + " | tee log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(80, 25, c.command, {"a.tle"});
    ASSERT_TRUE(terminal.waitFor(banner)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
    terminal.type("xa.");
    terminal.keys("BSpace");
    terminal.keys("BSpace");
    terminal.type(".tle");
    ASSERT_TRUE(terminal.waitFor("? x.tle")) << terminal.screen();
    terminal.keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    terminal.type("a.tle");
    ASSERT_TRUE(terminal.waitForCursorRow("? a.tle")) << terminal.screen();
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(" Result in the file ORBEL.KEL"), std::string::npos) << terminal.screen();
    terminal.type("n");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.status());
    PipeRun pipes = runThroughPipes({"a.tle"},
                                    "xa.\x7f\x7f.tle\x1b"
                                    "a.tle\nn\n");
    if (c.logged) {
      std::string log;
      for (int i = 0; i < 100 && (log = readAll(terminal.dir().file("log"))) != pipes.transcript; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // tee may still be writing
      EXPECT_EQ(log, pipes.transcript);
    }
    EXPECT_EQ(readAll(terminal.dir().file("ORBEL.KEL")), pipes.output);
  }
}

// Esc is the Esc key even when keys follow at once; the arrows do nothing
// but Left; a lone Esc erases.
TEST(TmuxKeys, EscFollowedAtOnceByKeysKeepsThem) {
  SKIP_WITHOUT_TMUX();
  Terminal terminal(80, 25, shellQuoted(testing::programPath()), {"abc"});
  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("xyz");
  ASSERT_TRUE(terminal.waitForCursorRow("? xyz"));
  terminal.keys("Escape a b c");  // one write: within a millisecond
  ASSERT_TRUE(terminal.waitForCursorRow("? abc")) << terminal.screen();
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
  terminal.type("y");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("ab");
  terminal.keys("Up Down Right Home End");
  terminal.type("c");
  ASSERT_TRUE(terminal.waitForCursorRow("? abc")) << terminal.screen();
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
  terminal.type("y");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Name of the 2 line element file  ? ")) << terminal.screen();
  terminal.type("qq");
  terminal.keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(terminal.waitForCursorRowToBe(" Name of the 2 line element file  ?")) << terminal.screen();  // erased
  terminal.type("abc");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ")) << terminal.screen();
  terminal.type("n");
  terminal.keys("Enter");
  std::optional<std::string> status = terminal.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  EXPECT_EQ(testing::countBlocks(readAll(terminal.dir().file("ORBEL.KEL"))).blocks, 3);
}

}  // namespace
}  // namespace tle
