// The screen model: fit rule, last column, scrolling window, control
// bytes, clearing, colours and cursor placing.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console_test_support.h"

namespace tle {
namespace {

using consoletest::raisedCode;

// Writes the cursor fields straight into the state, without the range check that placeCursor
// makes, so the caller must pass a row of 1 to 25 and a column within the screen's width.
void placeAt(Screen& s, int row, int column) {
  s.state().cursorRow = row;
  s.state().cursorColumn = column;
}

// Marks every row with its number so that scrolling can be followed.
void numberRows(Screen& s) {
  // The cursor is set anew for each row because writing a mark brings no line end. The marks are
  // at most five bytes long and stay far from the last column, so nothing wraps or scrolls while
  // the rows are numbered, not even on row 25.
  for (int r = 1; r <= Screen::rows; ++r) {
    placeAt(s, r, 1);
    s.writeText("row" + std::to_string(r), false);
  }
}

// Five characters are just enough to tell "row2 " from "row24", so the expected text for a
// one-digit row needs its closing blank.
std::string rowStart(const Screen& s, int row, std::size_t length = 5) { return s.rowText(row).substr(0, length); }

TEST(ScreenFitRule, TextsAtTheRightEdge) {
  struct Case {
    int column, length;
    int textRow, textColumn;  // where the first byte lands
    int endRow, endColumn;    // the cursor afterwards
  };
  // The line end comes first when column - 1 + length is more than 80. From column 70, 11 bytes
  // give 69 + 11 = 80 and stay; from column 71 they give 81 and start on row 6, where they end
  // with the cursor in column 12.
  const Case cases[] = {
      {70, 11, 5, 70, 6, 1},  // ends in column 80: stays, cursor to the next row
      {71, 11, 6, 1, 6, 12},  // one byte too many: line end first
      {71, 10, 5, 71, 6, 1},  // exactly fills the rest
      {1, 80, 5, 1, 6, 1},    // one whole row
      {1, 81, 6, 1, 7, 2},    // longer than a row: line end even at column 1
      {80, 1, 5, 80, 6, 1},   // the last column alone
      {80, 0, 5, 80, 5, 80},  // nothing: no line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    Screen s;
    placeAt(s, 5, c.column);
    std::string text(static_cast<std::size_t>(c.length), 'x');
    // The marked first byte shows where the text began. The guard is needed because front() of an
    // empty string is undefined.
    if (!text.empty()) text.front() = 'F';
    s.writeText(text, true);
    // An empty text writes no cell, so that case is judged by the cursor alone, which must not
    // move.
    if (c.length > 0) {
      EXPECT_EQ(s.cell(c.textRow, c.textColumn).character, 'F');
    }
    EXPECT_EQ(s.state().cursorRow, c.endRow);
    EXPECT_EQ(s.state().cursorColumn, c.endColumn);
  }
}

// At column 1 the sum is 0 + 81, still more than 80, so the line end leaves row 3 blank. The 80
// bytes then fill row 4, and the wrap after column 80 puts the last one on row 5.
TEST(ScreenFitRule, EightyOneBytesPutTheLastInColumnOneOfTheRowAfter) {
  Screen s;
  placeAt(s, 3, 1);
  s.writeText(std::string(80, 'a') + "Z", true);
  EXPECT_EQ(s.rowText(3), std::string(80, ' '));
  EXPECT_EQ(s.rowText(4), std::string(80, 'a'));
  EXPECT_EQ(s.cell(5, 1).character, 'Z');
}

TEST(ScreenFitRule, WithoutTheRuleTheTextWrapsAtTheEdge) {
  Screen s;
  // The same place and length bring a line end when the rule is on, since 70 + 11 = 81. Here ten
  // bytes fill columns 71 to 80 and the eleventh wraps to row 6.
  placeAt(s, 5, 71);
  s.writeText("12345678901", false);
  EXPECT_EQ(s.rowText(5).substr(70), "1234567890");
  EXPECT_EQ(s.cell(6, 1).character, '1');
  EXPECT_EQ(s.state().cursorColumn, 2);
}

TEST(ScreenLineEnd, AfterTextEndingInColumn80GivesAnEmptyRow) {
  Screen s;
  placeAt(s, 5, 71);
  s.writeText("0123456789", true);
  // The byte in column 80 has already moved the cursor to row 6, column 1. The line end is not
  // swallowed by that wrap: it moves on to row 7 and leaves row 6 blank.
  s.lineEnd();
  EXPECT_EQ(s.state().cursorRow, 7);
  EXPECT_EQ(s.rowText(6), std::string(80, ' '));
}

TEST(ScreenScrolling, LineEndOnRow24ScrollsTheWindowAndKeepsRow25) {
  Screen s;
  numberRows(s);
  // Set after the rows are numbered, so background 4 can only come from the row that the scroll
  // brings in; cells written earlier still have background 0.
  s.setColours(std::nullopt, 4, std::nullopt);
  placeAt(s, 24, 30);
  s.lineEnd();
  EXPECT_EQ(rowStart(s, 1), "row2 ");
  EXPECT_EQ(rowStart(s, 23), "row24");
  EXPECT_EQ(s.rowText(24), std::string(80, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.cell(24, c).background, 4) << c;  // the red row left behind
  EXPECT_EQ(rowStart(s, 25), "row25");
  EXPECT_EQ(s.cell(25, 10).background, 0);
  EXPECT_EQ(s.state().cursorRow, 24);
  EXPECT_EQ(s.state().cursorColumn, 1);
}

// A line end, or a byte into the last column, from a place on the screen:
// rows 1 to 24 scroll up by one where the cursor would leave row 24, row 25
// stays, and the cursor ends at the start of row 24.
TEST(ScreenScrolling, LineEndsAndTheLastColumnScrollOnlyPastRow24) {
  struct Case {
    const char* what;
    int row, column;
    bool lineEnd;    // else the byte 'E' written there
    bool scrolled;   // rows 1 to 24 moved up by one
    // Holds 0 for the line end cases, which never read it. An 'E' in the last column of row 24 is
    // written before the scroll and so is carried up to row 23, while one on row 25 stays where it
    // was written.
    int writtenRow;  // where the 'E' stands afterwards
  };
  for (const Case& c :
       {Case{"a line end on row 25", 25, 10, true, true, 0}, Case{"a line end above row 24", 23, 40, true, false, 0},
        Case{"the last column of row 24", 24, 80, false, true, 23},
        Case{"the last column of row 25", 25, 80, false, true, 25}}) {
    SCOPED_TRACE(c.what);
    Screen s;
    numberRows(s);
    placeAt(s, c.row, c.column);
    if (c.lineEnd) {
      s.lineEnd();
    } else {
      s.writeByte('E');
      EXPECT_EQ(s.cell(c.writtenRow, 80).character, 'E');
    }
    EXPECT_EQ(rowStart(s, 1), c.scrolled ? "row2 " : "row1 ");
    // Without a scroll, row 24 still holds its own mark, so a blank row is expected there only
    // when one was scrolled in.
    if (c.scrolled && c.lineEnd) {
      EXPECT_EQ(s.rowText(24), std::string(80, ' '));
    }
    EXPECT_EQ(rowStart(s, 25), "row25");
    EXPECT_EQ(s.state().cursorRow, 24);
    EXPECT_EQ(s.state().cursorColumn, 1);
  }
}

TEST(ScreenControlBytes, MoveTheCursorAsTheTableSays) {
  struct Case {
    unsigned char byte;
    int row, column;        // before
    int endRow, endColumn;  // after
  };
  // A tab goes to the next of columns 1, 9, 17 up to 73, so 8 gives 9 and 9 gives 17; from column
  // 73 on it goes to the next row. Byte 28 wraps from column 80 to the next row but stays put on
  // rows 24 and 25, and 29 wraps back from column 1 except at the top left. Byte 31 stops at row
  // 24, and none of these moves scrolls.
  const Case cases[] = {
      {9, 5, 1, 5, 9},      {9, 5, 9, 5, 17},     {9, 5, 8, 5, 9},      {9, 5, 2, 5, 9},      {9, 5, 73, 6, 1},
      {9, 5, 72, 5, 73},    {9, 5, 77, 6, 1},     {9, 5, 80, 6, 1},     {10, 5, 40, 6, 1},    {13, 5, 40, 6, 1},
      {11, 17, 40, 1, 1},   {7, 5, 40, 5, 40},    {28, 5, 10, 5, 11},   {28, 5, 80, 6, 1},    {28, 23, 80, 24, 1},
      {28, 24, 80, 24, 80}, {28, 25, 80, 25, 80}, {28, 25, 10, 25, 11}, {29, 5, 10, 5, 9},    {29, 5, 1, 4, 80},
      {29, 1, 1, 1, 1},     {29, 25, 1, 24, 80},  {30, 5, 10, 4, 10},   {30, 1, 10, 1, 10},   {30, 25, 10, 24, 10},
      {31, 5, 10, 6, 10},   {31, 23, 10, 24, 10}, {31, 24, 10, 24, 10}, {31, 25, 10, 25, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + " at " + std::to_string(c.row) + "," + std::to_string(c.column));
    Screen s;
    placeAt(s, c.row, c.column);
    s.writeByte(c.byte);
    EXPECT_EQ(s.state().cursorRow, c.endRow);
    EXPECT_EQ(s.state().cursorColumn, c.endColumn);
  }
}

TEST(ScreenControlBytes, TabWritesBlanksInTheCurrentColours) {
  Screen s;
  placeAt(s, 5, 3);
  s.writeText("AAAAAAAAAA", false);  // columns 3..12
  // The text left the cursor in column 13. Put back to column 3, the tab runs to column 9 and so
  // overwrites the six cells 3 to 8; the cell it lands on keeps its letter and its old background.
  placeAt(s, 5, 3);
  s.setColours(std::nullopt, 1, std::nullopt);
  s.writeByte(9);
  EXPECT_EQ(s.rowText(5).substr(0, 12), "  " + std::string(6, ' ') + "AAAA");
  for (int c = 3; c <= 8; ++c) EXPECT_EQ(s.cell(5, c).background, 1);
  EXPECT_EQ(s.cell(5, 9).background, 0);
}

TEST(ScreenControlBytes, BeepAndCursorMovesWriteNoCell) {
  Screen s;
  placeAt(s, 5, 10);
  // Control bytes inside a text act just as they do alone: after the beep the cursor goes right,
  // left, up and down, back to 5,10, and then home to 1,1.
  s.writeText(std::string("\x07\x1c\x1d\x1e\x1f\x0b", 6), false);
  EXPECT_EQ(s.beepCount(), 1u);
  for (int r = 1; r <= Screen::rows; ++r) EXPECT_EQ(s.rowText(r), std::string(80, ' '));
}

TEST(ScreenControlBytes, OtherBytesBelow32AndHighBytesAreShown) {
  // Byte 27 is among them: the screen keeps it as a character and starts no escape sequence.
  const unsigned char shown[] = {0, 1, 8, 14, 26, 27, 127, 128, 255};
  for (unsigned char byte : shown) {
    Screen s;
    placeAt(s, 5, 10);
    s.writeByte(byte);
    EXPECT_EQ(s.cell(5, 10).character, byte) << int(byte);
    EXPECT_EQ(s.state().cursorColumn, 11) << int(byte);
  }
}

// Data (a name read from a file): every byte below 32 takes a cell, in the
// current colours, and the cursor only moves on along the row as any
// character moves it, wherever it stood; nothing beeps or clears.
TEST(ScreenData, EveryByteBelow32TakesACellAndMovesNothingElse) {
  for (int byte = 0; byte < 32; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    Screen s;
    numberRows(s);
    placeAt(s, 24, 80);  // where a line end scrolls and 28, 29, 31 would move
    s.setColours(std::nullopt, 4, std::nullopt);
    const std::string data = "A" + std::string(1, static_cast<char>(byte)) + "B";
    placeAt(s, 5, 10);
    s.writeData(data, true);
    EXPECT_EQ(s.cell(5, 11).character, byte);
    EXPECT_EQ(s.cell(5, 11).background, 4);
    EXPECT_EQ(s.rowText(5).substr(9, 3), data);
    EXPECT_EQ(s.state().cursorRow, 5);
    EXPECT_EQ(s.state().cursorColumn, 13);
    EXPECT_EQ(s.beepCount(), 0u);
    EXPECT_EQ(s.clearCount(), 0u);
    EXPECT_EQ(s.scrollCount(), 0u);
    EXPECT_EQ(rowStart(s, 1), "row1 ");
    EXPECT_EQ(rowStart(s, 4), "row4 ");
    EXPECT_EQ(rowStart(s, 6), "row6 ");
  }
}

// Data keeps the fit rule and wraps at the edge as text does: only its
// length decides where it stands, never its bytes.
TEST(ScreenData, TheFitRuleCountsEveryByte) {
  Screen s;
  placeAt(s, 5, 71);
  s.writeData(std::string("\x0c\x0b\x1e\x0a\x0d\x09\x07\x1c\x1d\x1f\x1b", 11), true);  // 11 bytes from column 71
  EXPECT_EQ(s.state().cursorRow, 6);
  EXPECT_EQ(s.state().cursorColumn, 12);
  EXPECT_EQ(s.rowText(5), std::string(80, ' '));
  EXPECT_EQ(s.cell(6, 1).character, 0x0c);
  EXPECT_EQ(s.cell(6, 11).character, 0x1b);
  placeAt(s, 7, 75);
  s.writeData(std::string(8, '\x0a'), false);  // without the rule: wraps at the edge
  EXPECT_EQ(s.state().cursorRow, 8);
  EXPECT_EQ(s.state().cursorColumn, 3);
  EXPECT_EQ(s.cell(7, 80).character, 0x0a);
  EXPECT_EQ(s.cell(8, 2).character, 0x0a);
}

// A row's text in each form: the bytes of the cells, or the transcript's
// glyphs; byte 0 shows as a blank, so in glyph form it ends with the blanks.
TEST(ScreenRowText, EachFormOfARow) {
  Screen s;
  placeAt(s, 3, 1);
  // The length is given because the text holds a byte 0, where a plain C string would end. Six
  // cells are written, which leaves 74 blank ones in the row.
  const std::string cells = std::string("AB\x1b\xdb \0", 6);
  for (char byte : cells) s.putCharacter(static_cast<unsigned char>(byte));
  struct Case {
    RowTextForm form;
    std::string text;
  };
  // Byte 0 is not a blank in the cell form, so cutting the trailing blanks stops behind it and
  // keeps all six bytes. In glyph form it counts as one, and the cut goes back to column 4.
  const Case cases[] = {
      {{}, cells + std::string(74, ' ')},
      {{.glyphs = false, .trailingBlanks = false}, cells},
      {{.glyphs = true, .trailingBlanks = true}, "AB\u2190\u2588  " + std::string(74, ' ')},
      {{.glyphs = true, .trailingBlanks = false}, "AB\u2190\u2588"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.rowText(3, c.form), c.text) << c.form.glyphs << c.form.trailingBlanks;
  EXPECT_EQ(s.rowText(4, {.glyphs = true, .trailingBlanks = false}), "");  // a blank row
}

TEST(ScreenClear, BlanksEveryCellInTheCurrentColoursAndHomesTheCursor) {
  Screen s;
  numberRows(s);
  s.setColours(std::nullopt, 4, std::nullopt);
  placeAt(s, 12, 33);
  s.writeByte(12);
  EXPECT_EQ(s.state().cursorRow, 1);
  EXPECT_EQ(s.state().cursorColumn, 1);
  // Only the background was changed, so the foreground is still the starting 7. The old cells' own
  // colours do not survive the clear.
  for (int r = 1; r <= Screen::rows; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 7, 4, false})) << r << "," << c;
}

TEST(ScreenColours, RangesAndTheOrderOfTheChecks) {
  struct Case {
    std::optional<int> foreground, background, border;
    int raised;
    ConsoleState expected;  // colours only; cursor fields stay 1
  };
  // Foregrounds 16 to 31 are 0 to 15 with blink, so 20 is kept as 4 blinking. Backgrounds are
  // accepted up to 15 but kept mod 8, so 9 becomes 1. Each value is checked and stored before the
  // next is looked at, which is why a failure leaves the earlier ones changed.
  const Case cases[] = {
      {0, std::nullopt, std::nullopt, 0, {1, 1, 0, false, 0, 0}},
      {15, std::nullopt, std::nullopt, 0, {1, 1, 15, false, 0, 0}},
      {16, std::nullopt, std::nullopt, 0, {1, 1, 0, true, 0, 0}},
      {31, std::nullopt, std::nullopt, 0, {1, 1, 15, true, 0, 0}},
      {32, std::nullopt, std::nullopt, 5, {1, 1, 7, false, 0, 0}},
      {-1, std::nullopt, std::nullopt, 5, {1, 1, 7, false, 0, 0}},
      {std::nullopt, 1, std::nullopt, 0, {1, 1, 7, false, 1, 0}},
      {std::nullopt, 9, std::nullopt, 0, {1, 1, 7, false, 1, 0}},  // kept mod 8
      {std::nullopt, 15, std::nullopt, 0, {1, 1, 7, false, 7, 0}},
      {std::nullopt, 16, std::nullopt, 5, {1, 1, 7, false, 0, 0}},
      {std::nullopt, -1, std::nullopt, 5, {1, 1, 7, false, 0, 0}},
      {std::nullopt, std::nullopt, 15, 0, {1, 1, 7, false, 0, 15}},
      {std::nullopt, std::nullopt, 16, 5, {1, 1, 7, false, 0, 0}},
      {20, 16, 3, 5, {1, 1, 4, true, 0, 0}},  // the foreground before the failing background stays
      {2, 4, 16, 5, {1, 1, 2, false, 4, 0}},  // both before the failing border stay
      {40, 4, 3, 5, {1, 1, 7, false, 0, 0}},  // nothing after a failing foreground
  };
  for (const Case& c : cases) {
    Screen s;
    int raised = raisedCode([&] { s.setColours(c.foreground, c.background, c.border); });
    SCOPED_TRACE(::testing::PrintToString(c.foreground) + " " + ::testing::PrintToString(c.background) + " " +
                 ::testing::PrintToString(c.border));
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(s.state().foreground, c.expected.foreground);
    EXPECT_EQ(s.state().blink, c.expected.blink);
    EXPECT_EQ(s.state().background, c.expected.background);
    EXPECT_EQ(s.state().border, c.expected.border);
  }
}

TEST(ScreenColours, WrittenCellsTakeTheColoursAndAChangeAloneShowsNothing) {
  Screen s;
  // 17 is foreground 1 with blink, and 12 mod 8 is background 4. Setting them touches no cell, so
  // no row is marked until a byte is written.
  s.setColours(17, 12, std::nullopt);
  EXPECT_EQ(s.dirtyRows(), 0u);
  s.writeByte('x');
  EXPECT_EQ(s.cell(1, 1), (Cell{'x', 1, 4, true}));
  EXPECT_EQ(s.cell(1, 2), Cell{});
}

TEST(ScreenCursor, PlacingChecksBothBeforeMoving) {
  struct Case {
    std::optional<int> row, column;
    int raised, endRow, endColumn;
  };
  // Unlike the colours, a failing value leaves both parts alone: 5,81 keeps row 10 although row 5
  // is valid. A part that is not given keeps its value and does not fail.
  const Case cases[] = {
      {25, 1, 0, 25, 1},
      {1, 80, 0, 1, 80},
      {26, 5, 5, 10, 20},
      {0, 5, 5, 10, 20},
      {5, 0, 5, 10, 20},
      {5, 81, 5, 10, 20},
      {26, 0, 5, 10, 20},
      {std::nullopt, 3, 0, 10, 3},
      {7, std::nullopt, 0, 7, 20},
      {std::nullopt, std::nullopt, 0, 10, 20},
      {std::nullopt, 81, 5, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row) + " " + ::testing::PrintToString(c.column));
    Screen s;
    placeAt(s, 10, 20);
    EXPECT_EQ(raisedCode([&] { s.placeCursor(c.row, c.column); }), c.raised);
    EXPECT_EQ(s.state().cursorRow, c.endRow);
    EXPECT_EQ(s.state().cursorColumn, c.endColumn);
  }
}

TEST(ScreenWidth, AFortyColumnScreenWrapsAtForty) {
  Screen s(40);
  // 41 bytes are more than the 40 columns, so the line end comes first: row 1 stays blank, row 2
  // is filled and the last byte wraps to row 3. The limit for placing the cursor follows the width
  // too.
  s.writeText(std::string(41, 'w'), true);
  EXPECT_EQ(s.rowText(2), std::string(40, 'w'));
  EXPECT_EQ(s.cell(3, 1).character, 'w');
  EXPECT_EQ(raisedCode([&] { s.placeCursor(1, 41); }), 5);
}

TEST(ScreenDirtyRows, MarkTheRowsThatChanged) {
  Screen s;
  placeAt(s, 3, 79);
  s.writeText("ab", false);  // row 3, then the line end to row 4
  // Bit row - 1 stands for a row, so row 3 is 1 << 2. The wrap only moves the cursor to row 4 and
  // does not mark that row.
  EXPECT_EQ(s.dirtyRows(), 1u << 2);
  // The marks add up until they are cleared, so the next two checks need a fresh start to show
  // what placing and scrolling mark by themselves.
  s.clearDirtyRows();
  s.placeCursor(25, 1);
  EXPECT_EQ(s.dirtyRows(), 0u);
  s.lineEnd();  // scroll: rows 1..24
  // Bits 0 to 23 are rows 1 to 24; the bit of row 25 stays clear even though the line end was
  // given there.
  EXPECT_EQ(s.dirtyRows(), (1u << 24) - 1);
}

}  // namespace
}  // namespace tle
