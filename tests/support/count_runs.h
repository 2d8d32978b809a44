// The running count against the blocks written, in the three displays a
// run can have: the screen model, the line display and the plain
// transcript. A source of good, flagged and skipped sets is converted in
// the test process; what each display shows is read back and held against
// what the source says the count must be: at each message, the blocks of
// the sets before it; at the end, every set that was not skipped.
//
//   CountSource source = countSource({{9, SetKind::good}, {1, SetKind::flagged}});
//   checkModel(source); checkLineDisplay(source); checkTranscript(source);
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/line_display.h"
#include "console/plain_transcript.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/messages.h"
#include "support/temp_dir.h"
#include "support/transcript.h"

namespace tle::testing {

enum class SetKind { good, flagged, skipped };

struct ExpectedMessage {
  std::string text;   // the whole row
  long blocksBefore;  // the count in sight when it shows
};

struct CountSource {
  std::string bytes;
  std::vector<ExpectedMessage> messages;
  long finalBlocks = 0;
};

// Runs of sets, in order: {how many, what kind}.
inline CountSource countSource(const std::vector<std::pair<long, SetKind>>& runs) {
  CountSource source;
  long index = 0;
  for (const auto& [count, kind] : runs) {
    for (long i = 0; i < count; ++i, ++index) {
      char name[24];
      std::snprintf(name, sizeof name, "SAT %ld", index);
      std::string line1 = exampleLine1;
      if (kind == SetKind::flagged) line1[68] = line1[68] == '0' ? '1' : '0';
      if (kind == SetKind::skipped) line1 += ' ';  // 70 characters
      source.bytes += threeLines(name, line1, exampleLine2);
      if (kind == SetKind::flagged)
        source.messages.push_back({"Checksum error in " + std::string(name) + " - flagged", source.finalBlocks});
      if (kind == SetKind::skipped)
        source.messages.push_back({"Checksum error " + std::string(name) + " - next", source.finalBlocks});
      if (kind != SetKind::skipped) ++source.finalBlocks;
    }
  }
  return source;
}

// The count a running line shows; -1 for any other row.
inline long runningCount(const std::string& row) {
  if (row.rfind(message::running, 0) != 0) return -1;
  const std::string rest = row.substr(message::running.size());
  if (rest.size() < 2 || rest[0] != ' ' || rest.find_first_not_of("0123456789", 1) != std::string::npos) return -2;
  return std::stol(rest.substr(1));
}

inline bool isMessage(const std::string& row) { return row.rfind("Checksum error", 0) == 0; }

// Converts source.bytes as "SETS.TLE" in `dir` with `display`; returns the
// blocks ORBEL.KEL holds afterwards.
inline long convertWith(const TempDir& dir, const CountSource& source, Display& display) {
  dir.write("SETS.TLE", source.bytes);
  const std::string path = dir.file("SETS.TLE");
  ScriptedKeyboard keyboard("");
  Console console(keyboard, display);
  FileTable files(&console);
  ErrorTrap trap;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const int status = Driver(console, files, trap).run(Text("SETS.TLE"));
  std::filesystem::current_path(here);
  EXPECT_EQ(status, source.finalBlocks > 0 ? 0 : 1);
  return countBlocksInFile(dir.file("ORBEL.KEL")).blocks;
}

// The model: each message, when its row is complete, is whole, and the
// nearest running line above it, in the window, shows the blocks before it.
class ModelCheck : public Display {
 public:
  explicit ModelCheck(const CountSource& source) : source_(source) {}

  void changed(const Screen& screen) override {
    const ConsoleState& st = screen.state();
    if (st.cursorColumn != 1 || st.cursorRow < 2) return;
    const int row = st.cursorRow - 1;
    const std::string text = rowText(screen, row);
    const auto at = static_cast<long long>(screen.scrollCount()) + row;  // the row's place in the whole run
    if (!isMessage(text) || at <= lastMessageAt_) return;
    lastMessageAt_ = at;
    ASSERT_LT(seen_, source_.messages.size()) << text;
    const ExpectedMessage& expected = source_.messages[seen_++];
    EXPECT_EQ(text, expected.text);
    long shown = -1;
    for (int r = row - 1; r >= 1 && shown < 0; --r) shown = runningCount(rowText(screen, r));
    EXPECT_EQ(shown, expected.blocksBefore) << expected.text;
    for (int r = 1; r <= Screen::rows; ++r) {
      const std::string any = rowText(screen, r);
      EXPECT_FALSE(any.find("Running") != std::string::npos && any.find("Checksum") != std::string::npos) << any;
    }
  }
  void finish(const Screen& screen) override {
    finalCount = -1;
    for (int r = Screen::rows; r >= 1 && finalCount < 0; --r) finalCount = runningCount(rowText(screen, r));
  }

  std::size_t seen_ = 0;
  long finalCount = -1;

 private:
  const CountSource& source_;
  long long lastMessageAt_ = 0;
};

inline void checkModel(const CountSource& source) {
  TempDir dir;
  ModelCheck model(source);
  const long blocks = convertWith(dir, source, model);
  EXPECT_EQ(model.seen_, source.messages.size());
  EXPECT_EQ(model.finalCount, blocks);
  EXPECT_EQ(blocks, source.finalBlocks);
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The line display: every row goes out once, so the running line before
// each message went out with the count at that message.
inline void checkLineDisplay(const CountSource& source) {
  TempDir dir;
  StringSink sink;
  LineDisplay display(sink);
  const long blocks = convertWith(dir, source, display);
  long lastCount = -1;
  std::size_t seen = 0;
  for (const std::string& line : linesOf(sink.text)) {
    if (const long count = runningCount(line); count != -1) {
      EXPECT_GE(count, 0) << line;
      lastCount = count;
    }
    if (!isMessage(line)) continue;
    ASSERT_LT(seen, source.messages.size()) << line;
    EXPECT_EQ(line, source.messages[seen].text);
    EXPECT_EQ(lastCount, source.messages[seen].blocksBefore) << line;
    ++seen;
  }
  EXPECT_EQ(seen, source.messages.size());
  EXPECT_EQ(lastCount, blocks);
  EXPECT_EQ(blocks, source.finalBlocks);
}

// The transcript: rows as they leave the window, then the final screen. A
// running line leaves with the count of the moment (that of a message being
// shown), and the last one holds the end's count.
inline void checkTranscript(const CountSource& source) {
  TempDir dir;
  StringSink sink;
  PlainTranscript display(sink);
  const long blocks = convertWith(dir, source, display);
  std::vector<long> moments{0, blocks};
  for (const ExpectedMessage& m : source.messages) moments.push_back(m.blocksBefore);
  long lastCount = -1;
  std::size_t seen = 0;
  for (const std::string& line : linesOf(sink.text)) {
    if (const long count = runningCount(line); count != -1) {
      EXPECT_NE(std::find(moments.begin(), moments.end(), count), moments.end()) << line;
      EXPECT_GE(count, lastCount) << line;
      lastCount = count;
    }
    if (!isMessage(line)) continue;
    ASSERT_LT(seen, source.messages.size()) << line;
    EXPECT_EQ(line, source.messages[seen].text);
    ++seen;
  }
  EXPECT_EQ(seen, source.messages.size());
  EXPECT_EQ(lastCount, blocks);
  EXPECT_EQ(blocks, source.finalBlocks);
}

}  // namespace tle::testing
