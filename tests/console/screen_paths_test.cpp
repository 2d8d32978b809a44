// The screen's short ways held to the plain ones: texts written as runs
// along a row against one byte at a time, the last shown column of a row
// against a walk over its cells, the blank start against cells made one by
// one, and the packed glyph table against what each byte must show.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace tle {
namespace {

// Writes down every call of the observer with the rows as they were then.
class Recorder : public ScreenObserver {
 public:
  void rowScrollingOff(const Screen& s) override { calls.push_back("scroll " + s.rowText(1)); }
  void screenClearing(const Screen& s) override {
    std::string rows;
    for (int r = 1; r <= Screen::rows; ++r) rows += s.rowText(r) + "|";
    calls.push_back("clear " + rows);
  }
  std::vector<std::string> calls;
};

// What writeText does, one byte at a time.
void writeOneByOne(Screen& s, std::string_view text, bool fitRule) {
  if (fitRule && s.state().cursorColumn - 1 + static_cast<long>(text.size()) > s.width()) s.lineEnd();
  for (char byte : text) s.writeByte(static_cast<unsigned char>(byte));
}

void expectSameScreens(const Screen& a, const Screen& b, int step) {
  ASSERT_EQ(a.state().cursorRow, b.state().cursorRow) << step;
  ASSERT_EQ(a.state().cursorColumn, b.state().cursorColumn) << step;
  ASSERT_EQ(a.dirtyRows(), b.dirtyRows()) << step;
  ASSERT_EQ(a.scrollCount(), b.scrollCount()) << step;
  ASSERT_EQ(a.clearCount(), b.clearCount()) << step;
  ASSERT_EQ(a.beepCount(), b.beepCount()) << step;
  for (int r = 1; r <= Screen::rows; ++r)
    for (int c = 1; c <= a.width(); ++c) ASSERT_EQ(a.cell(r, c), b.cell(r, c)) << step << " at " << r << "," << c;
}

// The last shown column by walking the row's cells from its end.
int walkedLastColumn(const Screen& s, int row, bool glyphs) {
  for (int c = s.width(); c >= 1; --c) {
    const unsigned char byte = s.cell(row, c).character;
    if (byte != ' ' && !(glyphs && byte == 0)) return c;
  }
  return 0;
}

// Texts of shown bytes, control bytes, blanks and byte 0, of every length
// up to a few rows, with colour changes between them.
TEST(ScreenPaths, TextsAsRunsAreTheBytesOneByOne) {
  const std::string alphabet =
      std::string("abcXYZ 0123456789.-+") + '\0' + "\a\t\n\r\v\f\x1c\x1d\x1e\x1f\x1b\x7f\xb0\xff";
  for (int width : {80, 40, 1, 7}) {
    std::mt19937 random(static_cast<unsigned>(width));
    Screen runs(width);
    Screen single(width);
    Recorder runsSeen;
    Recorder singleSeen;
    runs.setObserver(&runsSeen);
    single.setObserver(&singleSeen);
    for (int step = 0; step < 3000; ++step) {
      if (step % 50 == 0) {
        const int foreground = static_cast<int>(random() % 32);
        const int background = static_cast<int>(random() % 16);
        runs.setColours(foreground, background, std::nullopt);
        single.setColours(foreground, background, std::nullopt);
      }
      std::string text(random() % (static_cast<unsigned>(width) * 3 + 2), ' ');
      // Mostly shown bytes, so that runs reach the row's end.
      for (char& byte : text)
        byte = random() % 8 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>('a' + random() % 26);
      const bool fitRule = random() % 2 == 0;
      runs.writeText(text, fitRule);
      writeOneByOne(single, text, fitRule);
      expectSameScreens(runs, single, step);
      ASSERT_EQ(runsSeen.calls, singleSeen.calls) << step;
      for (int r = 1; r <= Screen::rows; ++r)
        for (bool glyphs : {false, true})
          ASSERT_EQ(runs.lastShownColumn(r, glyphs), walkedLastColumn(runs, r, glyphs)) << step << " row " << r;
    }
  }
}

// Rows that only the start, a clear or a scroll filled, rows written with
// blanks or byte 0 alone, a cell changed through cell(), and row 25, which
// never scrolls.
TEST(ScreenPaths, TheLastShownColumnOfEveryKindOfRow) {
  Screen s(80, 25, 1);
  auto check = [&](const char* when) {
    for (int r = 1; r <= Screen::rows; ++r)
      for (bool glyphs : {false, true})
        EXPECT_EQ(s.lastShownColumn(r, glyphs), walkedLastColumn(s, r, glyphs)) << when << " row " << r << glyphs;
  };
  check("start");
  s.writeText("on row 25", false);
  s.placeCursor(3, 1);
  s.writeText(std::string(5, ' '), false);
  s.placeCursor(4, 1);
  s.writeText(std::string(3, '\0'), false);
  s.placeCursor(5, 80);
  s.writeText("x", false);
  s.cell(7, 1).character = 'q';
  check("written");
  EXPECT_EQ(s.lastShownColumn(25, true), 9);
  EXPECT_EQ(s.lastShownColumn(4, true), 0);
  EXPECT_EQ(s.lastShownColumn(4, false), 3);
  EXPECT_EQ(s.lastShownColumn(5, true), 80);
  for (int n = 0; n < 3; ++n) {
    s.placeCursor(24, 1);
    s.lineEnd();
    check("scrolled");
  }
  EXPECT_EQ(s.lastShownColumn(2, true), 80);  // row 5, three rows up
  EXPECT_EQ(s.lastShownColumn(25, true), 9);
  s.clear();
  check("cleared");
  for (int r = 1; r <= Screen::rows; ++r) EXPECT_EQ(s.lastShownColumn(r, false), 0) << r;
  Screen odd(7);
  odd.placeCursor(2, 7);
  odd.writeText("z", false);
  EXPECT_EQ(odd.lastShownColumn(2, true), 7);
}

TEST(ScreenPaths, EveryWidthStartsBlankWithTheCursorWhereAsked) {
  for (int width : {1, 40, 79, 80, 81, 132}) {
    const Screen s(width, 30, 200);
    for (int r = 1; r <= Screen::rows; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_EQ(s.cell(r, c), Cell{}) << width << " at " << r << "," << c;
    EXPECT_EQ(s.state().cursorRow, Screen::rows);
    EXPECT_EQ(s.state().cursorColumn, width);
    EXPECT_EQ(s.rowText(1), std::string(static_cast<std::size_t>(width), ' '));
  }
}

// Each byte's glyph is one whole UTF-8 character; the printable ones are
// themselves, the glyphs of 1 to 255 are all different, and the examples
// of the table's own note hold.
TEST(Cp437Glyphs, EveryByteShowsAsOneCharacterOfItsOwn) {
  std::vector<std::string> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = cp437Glyph(static_cast<unsigned char>(byte));
    ASSERT_FALSE(glyph.empty()) << byte;
    const auto lead = static_cast<unsigned char>(glyph[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(glyph.size(), length) << byte;
    for (std::size_t i = 1; i < glyph.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xC0, 0x80) << byte;
    if (byte >= 32 && byte <= 126) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
    }
    if (byte >= 1) {
      for (const std::string& other : seen) EXPECT_NE(glyph, other) << byte;
      seen.emplace_back(glyph);
    }
  }
  EXPECT_EQ(cp437Glyph(0), " ");
  EXPECT_EQ(cp437Glyph('A'), "A");
  EXPECT_EQ(cp437Glyph(27), "\u2190");
  EXPECT_EQ(cp437Glyph(1), "\u263a");
  EXPECT_EQ(cp437Glyph(127), "\u2302");
  EXPECT_EQ(cp437Glyph(0xB0), "\u2591");
  EXPECT_EQ(cp437Glyph(0xFF), "\u00a0");
}

}  // namespace
}  // namespace tle
