// The driver's run cut short from outside: a stop asked for at a block
// boundary, and memory the system would not give (std::bad_alloc).
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "console/console.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "support/catalogue.h"
#include "support/run_in_temp_dir.h"
#include "support/transcript.h"

namespace tle {
namespace {

using testing::readAll;
using testing::TranscriptDisplay;

// A display that, once the screen shows `trigger`, fails `failures` times
// in a row for want of memory, as any allocation on the way could.
class ShortOfMemoryDisplay : public TranscriptDisplay {
 public:
  ShortOfMemoryDisplay(std::string trigger, int failures) : trigger_(std::move(trigger)), failures_(failures) {}
  void changed(const Screen& screen) override {
    if (!triggered_) {
      for (int row = 1; row <= Screen::rows && !triggered_; ++row)
        triggered_ = testing::rowText(screen, row).find(trigger_) != std::string::npos;
    }
    if (triggered_ && failures_ > 0) {
      --failures_;
      throw std::bad_alloc();
    }
  }

 private:
  std::string trigger_;
  int failures_;
  bool triggered_ = false;
};

struct ScriptedRun {
  ScriptedRun(std::string keys, Display& display)
      : keyboard(std::move(keys)), console(keyboard, display), files(&console) {}
  ScriptedKeyboard keyboard;
  Console console;
  FileTable files;
  ErrorTrap trap;
};

class DriverStopTest : public testing::InTempDir {};

TEST_F(DriverStopTest, AStopRequestEndsTheRunAtABlockBoundaryWithoutItsSummary) {
  dir_.write("sat.tle", testing::catalogue(5));
  {
    TranscriptDisplay whole;
    ScriptedRun run("", whole);
    ASSERT_EQ(Driver(run.console, run.files, run.trap).run(Text("sat.tle")), exitStatus::converted);
  }
  const std::string allBlocks = readAll("ORBEL.KEL");
  const std::string firstTwo = allBlocks.substr(0, 2 * allBlocks.size() / 5);

  dir_.write("sat.tle", testing::catalogue(5));
  TranscriptDisplay display;
  ScriptedRun run("sat.tle\ry\rsat.tle\rn\r", display);  // typed names: the stop also ends the dialogue
  Driver driver(run.console, run.files, run.trap);
  int blocks = 0;
  // Asked once before the output is emptied, then after every block.
  driver.setStopCheck([&] { return ++blocks == 3; });
  driver.run(Text());
  EXPECT_EQ(readAll("ORBEL.KEL"), firstTwo);
  EXPECT_EQ(display.count(" Running...  Number of satellites:  2"), 1) << display.all();
  EXPECT_EQ(display.count(" Result in the file ORBEL.KEL"), 0);
  EXPECT_EQ(display.count("Other file to convert"), 0);
  EXPECT_TRUE(display.finished);
  EXPECT_FALSE(run.files.isOpen(fileNumber::output));
}

struct MemoryCase {
  const char* name;
  const char* trigger;  // where the memory runs out
  int failures;         // 1: the handler's message shows; 2: the message fails too
  int status;
  std::string shown;
  int blocks;  // whole blocks kept in ORBEL.KEL
};
void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class DriverOutOfMemoryTest : public testing::InTempDir, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(DriverOutOfMemoryTest, OutOfMemoryIsErrorSevenLikeAnyRaisedError) {
  const MemoryCase& c = GetParam();
  dir_.write("sat.tle", testing::catalogue(5));
  ShortOfMemoryDisplay display(c.trigger, c.failures);
  ScriptedRun run("", display);
  EXPECT_EQ(Driver(run.console, run.files, run.trap).run(Text("sat.tle")), c.status);
  EXPECT_EQ(display.count(c.shown), 1) << display.all();
  EXPECT_EQ(display.count(" Result in the file ORBEL.KEL"), 0);
  testing::BlockCount count = testing::countBlocks(readAll("ORBEL.KEL"));
  EXPECT_EQ(count.blocks, c.blocks);
  EXPECT_EQ(count.bytesAfter, 0);
  EXPECT_TRUE(display.finished);
}

INSTANTIATE_TEST_SUITE_P(
    Shortages, DriverOutOfMemoryTest,
    ::testing::Values(MemoryCase{"DuringTheConversion", "Number of satellites:  2", 1, exitStatus::failed, " Error", 2},
                      MemoryCase{"WhileTheHandlerShowsItsMessage", "Number of satellites:  2", 2, exitStatus::fatal,
                                 "Error 7  at pgm-ctr:", 2},
                      MemoryCase{"AtTheBanner", "Conversion 2 line", 1, exitStatus::failed, " Error", 0}),
    [](const auto& entry) { return std::string(entry.param.name); });

}  // namespace
}  // namespace tle
