// A resize of the terminal in the middle of a conversion (tmux_terminal.h):
// the window is redrawn from the model at each size, and neither ORBEL.KEL
// nor the transcript changes. A few seconds: a catalogue converted twice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace tle {
namespace {

using testing::banner;
using testing::readAll;
using testing::shellQuoted;
using testing::Terminal;

// A resize in the middle of a conversion redraws the window from the
// model, and changes neither ORBEL.KEL nor the transcript (here in a file,
// the screen on the terminal).
TEST(TmuxResize, AResizeDuringAConversionRedrawsAndChangesNoOutput) {
  SKIP_WITHOUT_TMUX();
  Terminal terminal(80, 25, shellQuoted(testing::programPath()) + " > log", {});
  // Enough sets that the conversion is still running when the test has seen
  // the running line and resized twice, also on a fast build.
  const long sets = 150000;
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
  ASSERT_TRUE(terminal.waitForCursorRow(" Other file to convert  (y/n) ? ", 120)) << terminal.screen();
  EXPECT_NE(terminal.screen().find(" Running...  Number of satellites:  " + std::to_string(sets)), std::string::npos);
  // The window of 15 rows held the running line, and no row was garbled.
  EXPECT_NE(small.find(" Running...  Number of satellites:"), std::string::npos) << small;
  for (const std::string& row : terminal.rows()) EXPECT_LE(row.size(), 80u);
  terminal.type("n");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.status());
  testing::TempDir dir;
  testing::writeCatalogue(dir.file("big.tle"), sets);
  testing::ProgramResult r = testing::runProgram(dir.path(), {}, "big.tle\nn\n", 120);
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

}  // namespace
}  // namespace tle
