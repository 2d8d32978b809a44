// The running count reaches the screen model before anything else does:
// whenever the screen is shown or changed by a message, the running line
// holds the count of the last block written, as drawing it after every
// block would leave it.
#include "conversion/count_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "support/element_sets.h"
#include "support/run_in_temp_dir.h"
#include "support/transcript.h"

namespace tle {
namespace {

using namespace tle::testing;

// Keeps, at every change the console hands over, the running line (row 4,
// below the banner) and the row under it, where the first message goes.
class RecordingDisplay : public Display {
 public:
  void changed(const Screen& screen) override {
    frames.push_back(rowText(screen, 4));
    below.push_back(rowText(screen, 5));
  }
  std::vector<std::string> frames;
  std::vector<std::string> below;
};

// n good sets; the set after the first `flaggedAfter` has a wrong checksum.
std::string setsWithOneFlagged(int n, int flaggedAfter) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    std::string line1 = exampleLine1;
    if (i == flaggedAfter) line1[68] = line1[68] == '0' ? '1' : '0';
    text += threeLines("SAT " + std::to_string(i + 1), line1, exampleLine2);
  }
  return text;
}

class CountLineTest : public InTempDir {};

TEST_F(CountLineTest, AMessageFindsTheCountOfTheBlockBeforeItAndTheEndTheLastCount) {
  dir_.write("SETS.TLE", setsWithOneFlagged(3000, 2500));
  ScriptedKeyboard keyboard("");
  RecordingDisplay display;
  Console console(keyboard, display);
  FileTable files(&console);
  ErrorTrap trap;
  EXPECT_EQ(Driver(console, files, trap).run(Text("SETS.TLE")), exitStatus::converted);

  // The count's printed form starts in column 36; the first message starts
  // on the row below, so neither the count nor the message covers the other.
  const std::string label = " Running...  Number of satellites: ";
  std::size_t message = 0;
  while (message < display.below.size() && display.below[message].find("Checksum") == std::string::npos) ++message;
  ASSERT_LT(message, display.below.size());
  // The flagged set is counted, its block not yet written: when the message
  // shows, the model holds the count of the 2500 blocks before it.
  EXPECT_EQ(display.frames[message], label + " 2500");
  EXPECT_EQ(display.below[message], "Checksum error in");
  EXPECT_EQ(display.frames.back(), label + " 3000");
  EXPECT_EQ(display.below.back(), "Checksum error in SAT 2501 - flagged");
  // Past the first sets, drawn one by one, the count went to the model now
  // and then between those events, not after every set.
  EXPECT_LT(display.frames.size(), 3u * CountLine::drawOneByOne + 100u);
}

TEST(CountLineDrawTest, NotedCountsWaitUntilShownOrUntilEnoughSetsHavePassed) {
  ScriptedKeyboard keyboard("");
  NullDisplay display;
  Console console(keyboard, display);
  console.printText("Count:");
  console.printNumber(0);
  console.printLineEnd();
  CountLine count(console);
  console.placeCursor(1, 10);  // just after " 0 "
  count.placeAtCursor();
  console.placeCursor(5, 3);

  count.note(7);  // one of the first sets: drawn at once
  EXPECT_EQ(rowText(console.screen(), 1), "Count: 7");
  const int later = CountLine::drawOneByOne + 1;
  count.note(later);
  EXPECT_EQ(rowText(console.screen(), 1), "Count: 7");
  count.show();
  EXPECT_EQ(rowText(console.screen(), 1), "Count: " + std::to_string(later));
  EXPECT_EQ(console.cursorRowNow(), 5);  // the cursor goes back where it was
  EXPECT_EQ(console.cursorColumnNow(), 3);
  for (int i = later + 1; i < later + CountLine::drawEvery; ++i) count.note(static_cast<float>(i));
  EXPECT_EQ(rowText(console.screen(), 1), "Count: " + std::to_string(later));
  count.note(later + CountLine::drawEvery);
  EXPECT_EQ(rowText(console.screen(), 1), "Count: " + std::to_string(later + CountLine::drawEvery));

  count.draw(9000);  // at once, whatever was noted
  EXPECT_EQ(rowText(console.screen(), 1), "Count: 9000");
}

// After a failure the count goes back to the blocks in the file, which
// may take fewer columns than the count drawn before: the row then holds
// the new count alone, never a digit of the wider one beside it.
TEST(CountLineDrawTest, ANarrowerCountLeavesNoDigitOfTheWiderOne) {
  ScriptedKeyboard keyboard("");
  NullDisplay display;
  Console console(keyboard, display);
  CountLine count(console);
  count.openRunningLine(0);
  const int row = console.cursorRowNow();
  const std::string label = " Running...  Number of satellites: ";
  for (int i = 1; i <= 264; ++i) count.note(static_cast<float>(i));
  count.show();
  EXPECT_EQ(rowText(console.screen(), row), label + " 264");
  struct Step {
    float count;
    const char* shown;
  };
  for (Step step : {Step{2, " 2"}, Step{1000000, " 1000000"}, Step{12, " 12"}, Step{0, " 0"}, Step{64, " 64"}}) {
    count.draw(step.count);
    EXPECT_EQ(rowText(console.screen(), row), label + step.shown) << step.count;
  }
  // A new running line starts afresh: its first count has no blanks after it.
  console.printLineEnd();
  count.openRunningLine(5);
  console.printText("x");
  EXPECT_EQ(rowText(console.screen(), console.cursorRowNow()), label + " 5 x");
}

// The count after a run of blocks, as the running line shows it when a
// write fails after some of them, against adding 1 in single precision
// once per set: it climbs to 2^24 and stays there.
TEST(CountAfterTest, EachSetAddsOneInSinglePrecisionUpTo2To24) {
  constexpr float stuck = 16777216.0f;
  struct Row {
    float first;
    std::uint64_t sets;
  };
  for (Row r : {Row{0, 0}, Row{0, 1}, Row{1000, 24}, Row{stuck - 3, 1}, Row{stuck - 3, 2}, Row{stuck - 3, 3},
                Row{stuck - 3, 5}, Row{stuck - 1, 1}, Row{stuck, 1}, Row{stuck, 2}, Row{stuck, 1000000000},
                Row{0, 16777215}, Row{0, 16777216}, Row{0, 16777218}, Row{1, std::uint64_t{1} << 40}}) {
    float added = r.first;
    for (std::uint64_t i = 0; i < r.sets && added + 1.0f != added; ++i) added += 1.0f;
    EXPECT_EQ(Driver::countAfter(r.first, r.sets), added) << r.first << " + " << r.sets;
  }
}

}  // namespace
}  // namespace tle
