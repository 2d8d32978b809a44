// The console on a real terminal: a detached 80 x 25 tmux session runs a
// program, keys are typed with send-keys, and the screen is read back with
// capture-pane, colours included.
//
// Two programs are run:
//   - this test binary itself, started with TLE_CONSOLE_DEMO=1, which then
//     holds a short dialogue through ProcessConsole (the console's own
//     behaviour: colours, the line editor's keys, a name holding an erase
//     sequence, the way out by the normal end and by Ctrl-C);
//   - the program (TLE_PROGRAM): its banner, its name prompt and the
//     message for a missing file.
// After each program the shell must read and echo a typed line, which it
// can only do when the terminal's modes were given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/process_console.h"
#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"

namespace tle {
namespace {

using testing::banner;
namespace message = testing::message;

// -- The demo dialogue, run when this binary is started by a test below ----

int runConsoleDemo() {
  ProcessConsole process;
  Console& c = process.console();
  c.clearScreen();
  c.setBackground(1);
  c.printLineEnd();
  c.printText(banner);
  c.printLineEnd();
  c.setBackground(0);
  c.printText(std::string("SAT \x1b[2J\x1b[H name"));  // a name line with an erase sequence
  c.printLineEnd();
  while (c.promptLine(message::namePrompt)) {
    Text name = c.nextLineField();
    if (name.str() == "quit") break;
    c.setBackground(4);
    c.printText(" [" + name.str() + "] ");
    c.setBackground(0);
    c.printText(" ");
    c.printLineEnd();
  }
  c.printLineEnd();
  c.restoreScreen();
  return 0;
}

// Runs before the tests when the environment asks for the demo.
[[maybe_unused]] const bool demoRan = [] {
  if (std::getenv("TLE_CONSOLE_DEMO") != nullptr) std::exit(runConsoleDemo());
  return false;
}();

// -- A tmux session ----------------------------------------------------------

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'')
      out += "'\\''";
    else
      out += ch;
  }
  return out + "'";
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

bool tmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One cell of the captured pane.
struct PaneCell {
  std::string glyph = " ";
  int foreground = -1;  // ANSI colour number; -1 the terminal's own
  int background = -1;
};

using Pane = std::vector<std::vector<PaneCell>>;  // [row 0..24][column 0..79]

// Reads capture-pane -e output: SGR sequences and UTF-8 characters.
Pane parsePane(const std::string& capture) {
  Pane pane(25, std::vector<PaneCell>(80));
  int foreground = -1, background = -1;
  std::istringstream lines(capture);
  std::string line;
  for (int row = 0; row < 25 && std::getline(lines, line); ++row) {
    int column = 0;
    for (std::size_t i = 0; i < line.size();) {
      unsigned char b = static_cast<unsigned char>(line[i]);
      if (b == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::string parameters = line.substr(i + 2, end - i - 2);
        std::vector<int> values;
        std::stringstream split(parameters);
        std::string part;
        while (std::getline(split, part, ';')) values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (values.empty()) values.push_back(0);
        for (std::size_t k = 0; k < values.size(); ++k) {
          int v = values[k];
          if (v == 0)
            foreground = background = -1;
          else if (v >= 30 && v <= 37)
            foreground = v - 30;
          else if (v >= 90 && v <= 97)
            foreground = v - 90 + 8;
          else if (v == 39)
            foreground = -1;
          else if (v >= 40 && v <= 47)
            background = v - 40;
          else if (v >= 100 && v <= 107)
            background = v - 100 + 8;
          else if (v == 49)
            background = -1;
          else if ((v == 38 || v == 48) && k + 2 < values.size() && values[k + 1] == 5) {
            (v == 38 ? foreground : background) = values[k + 2];
            k += 2;
          }
        }
        i = end + 1;
        continue;
      }
      std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      if (column < 80)
        pane[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            PaneCell{line.substr(i, length), foreground, background};
      ++column;
      i += length;
    }
  }
  return pane;
}

std::string rowText(const Pane& pane, int row) {  // row 1-based
  std::string text;
  for (const PaneCell& cell : pane[static_cast<std::size_t>(row - 1)]) text += cell.glyph;
  return text;
}

class TmuxSession {
 public:
  // Runs the program in a shell that records the terminal's modes before
  // and after it and its exit status, then reads and echoes one line.
  TmuxSession(const std::string& program, const std::string& environment) {
    static int sessions = 0;
    socket_ = "tle2orbel-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    dir_ = std::filesystem::temp_directory_path() / socket_;
    std::filesystem::create_directories(dir_);
    // The shell survives a Ctrl-C meant for the program (a trap with a
    // command, so the program still gets the default action).
    std::string script = "trap : INT; cd " + shellQuoted(dir_.string()) + " && stty -g > before.txt; env -u NO_COLOR " +
                         environment + " " + shellQuoted(program) +
                         "; echo $? > status.txt; stty -g > after.txt; printf 'shell>'; read line; "
                         "echo \"echoed:$line\"; sleep 60";
    run("tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 -s t " +
        shellQuoted("exec /bin/sh -c " + shellQuoted(script)) + " 2>&1");
  }
  ~TmuxSession() {
    run("tmux -L " + socket_ + " kill-server 2>/dev/null");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void type(const std::string& text) { run("tmux -L " + socket_ + " send-keys -t t -l " + shellQuoted(text)); }
  void key(const std::string& name) { run("tmux -L " + socket_ + " send-keys -t t " + name); }
  Pane pane() { return parsePane(run("tmux -L " + socket_ + " capture-pane -p -e -N -t t")); }
  std::string plain() { return run("tmux -L " + socket_ + " capture-pane -p -N -t t"); }
  // The terminal's cursor, 1-based.
  std::pair<int, int> cursor() {
    std::string position = run("tmux -L " + socket_ + " display -p -t t '#{cursor_y} #{cursor_x}'");
    int row = 0, column = 0;
    std::istringstream(position) >> row >> column;
    return {row + 1, column + 1};
  }

  // Waits up to five seconds for the screen to hold the text.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (plain().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::optional<std::string> file(const std::string& name) {
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(dir_ / name);
      std::string content;
      if (in && std::getline(in, content)) return content;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  const std::filesystem::path& dir() const { return dir_; }

  // The program has ended: same modes as before, and the shell reads and
  // echoes a typed line.
  void expectTerminalGivenBack() {
    std::optional<std::string> before = file("before.txt"), after = file("after.txt");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before);
    ASSERT_TRUE(waitFor("shell>"));
    type("hello");
    key("Enter");
    EXPECT_TRUE(waitFor("echoed:hello")) << plain();
    EXPECT_NE(plain().find("shell>hello"), std::string::npos) << plain();  // echoed while typed
  }

 private:
  std::string socket_;
  std::filesystem::path dir_;
};

std::string selfPath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void expectBannerColours(const Pane& pane) {
  EXPECT_EQ(rowText(pane, 2).substr(0, banner.size()), banner);
  for (int column = 0; column < 80; ++column) {
    const PaneCell& cell = pane[1][static_cast<std::size_t>(column)];
    if (column < 69) {
      EXPECT_EQ(cell.foreground, 7) << "column " << column + 1;
      EXPECT_EQ(cell.background, 4) << "column " << column + 1;  // ANSI blue
    } else {
      EXPECT_TRUE(cell.background == 0 || cell.background == -1) << "column " << column + 1;
    }
  }
}

#define SKIP_WITHOUT_TMUX() \
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

TEST(TmuxConsole, ColoursKeysAndTheNormalEnd) {
  SKIP_WITHOUT_TMUX();
  TmuxSession session(selfPath(), "TERM=screen TLE_CONSOLE_DEMO=1");
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.plain();
  Pane pane = session.pane();
  expectBannerColours(pane);
  // The erase sequence in the name reached the screen as glyphs only.
  EXPECT_EQ(rowText(pane, 3).find("SAT \u2190[2J\u2190[H name"), 0u) << rowText(pane, 3);
  EXPECT_EQ(session.cursor(), (std::pair<int, int>{4, 37}));

  session.type("abc");
  session.key("BSpace");
  session.type("d");
  session.key("Left");
  session.type("e");
  ASSERT_TRUE(session.waitFor("? abe"));
  session.key("Enter");
  ASSERT_TRUE(session.waitFor(" [abe] ")) << session.plain();
  pane = session.pane();
  EXPECT_EQ(pane[4][1].background, 1);  // red
  EXPECT_EQ(pane[4][7].background, 0);

  session.type("xyz");
  ASSERT_TRUE(session.waitFor("? xyz"));
  session.key("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a lone Esc, not a sequence
  session.type("k");
  session.key("Enter");
  ASSERT_TRUE(session.waitFor(" [k] ")) << session.plain();

  session.type("quit");
  session.key("Enter");
  std::optional<std::string> status = session.file("status.txt");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "0");
  session.expectTerminalGivenBack();
  // The banner is still there: the end leaves the screen as it was.
  EXPECT_EQ(rowText(session.pane(), 2).substr(0, banner.size()), banner);
}

TEST(TmuxConsole, CtrlCGivesTheTerminalBackAndEndsWithTheSignal) {
  SKIP_WITHOUT_TMUX();
  TmuxSession session(selfPath(), "TERM=screen TLE_CONSOLE_DEMO=1");
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? "));
  session.type("half");
  ASSERT_TRUE(session.waitFor("? half"));
  session.key("C-c");
  std::optional<std::string> status = session.file("status.txt");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "130");
  session.expectTerminalGivenBack();
}

TEST(TmuxConsole, NoColorSendsNoColours) {
  SKIP_WITHOUT_TMUX();
  TmuxSession session(selfPath(), "TERM=screen NO_COLOR=1 TLE_CONSOLE_DEMO=1");
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? "));
  Pane pane = session.pane();
  EXPECT_EQ(rowText(pane, 2).substr(0, banner.size()), banner);
  for (const auto& row : pane)
    for (const PaneCell& cell : row) ASSERT_TRUE(cell.foreground == -1 && cell.background == -1);
  session.type("quit");
  session.key("Enter");
  ASSERT_TRUE(session.file("status.txt"));
}

// -- The program itself ------------------------------------------------------

TEST(TmuxProgram, BannerPromptAndMissingFileMessage) {
  SKIP_WITHOUT_TMUX();
  TmuxSession session(testing::programPath(), "TERM=screen");
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.plain();
  expectBannerColours(session.pane());

  session.type("nosuch.txt");
  session.key("Enter");
  const std::string& notFound = message::notFound;
  ASSERT_TRUE(session.waitFor(notFound)) << session.plain();
  Pane pane = session.pane();
  for (int row = 1; row <= 25; ++row) {
    std::size_t at = rowText(pane, row).find(notFound);
    if (at == std::string::npos) continue;
    for (std::size_t column = at; column < at + notFound.size(); ++column)
      EXPECT_EQ(pane[static_cast<std::size_t>(row - 1)][column].background, 1) << column + 1;  // ANSI red
  }
  ASSERT_TRUE(session.waitFor(message::otherFile + "? ")) << session.plain();
  session.type("n");
  session.key("Enter");
  ASSERT_TRUE(session.file("status.txt"));
  session.expectTerminalGivenBack();
}

TEST(TmuxProgram, CtrlCInTheMiddleOfALongConversion) {
  SKIP_WITHOUT_TMUX();
  TmuxSession session(testing::programPath(), "TERM=screen");
  testing::writeCatalogue((session.dir() / "big.tle").string(), 200000);
  ASSERT_TRUE(session.waitFor(message::namePrompt + "? ")) << session.plain();
  session.type("big.tle");
  session.key("Enter");
  const std::filesystem::path output = session.dir() / "ORBEL.KEL";
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    std::error_code ignored;
    started = std::filesystem::file_size(output, ignored) > 100000;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started) << session.plain();
  session.key("C-c");
  std::optional<std::string> status = session.file("status.txt");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "130");
  session.expectTerminalGivenBack();
  testing::BlockCount blocks = testing::countBlocksInFile(output.string());
  EXPECT_GT(blocks.blocks, 0);
  EXPECT_LT(blocks.blocks, 200000);
  EXPECT_EQ(blocks.problem, "");
  EXPECT_LT(blocks.bytesAfter, 400);  // at most the start of one more block
}

}  // namespace
}  // namespace tle
