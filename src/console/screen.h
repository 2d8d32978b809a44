// The screen model: 25 rows of `width` cells, the cursor and the colours.
//
// Every console operation changes this model first; a Display then shows
// it. The model is pure: no terminal, no file, only cells and a cursor.
//
// Rows are 1 to 25 and columns 1 to `width`, from the top left. Rows 1 to
// 24 form the scrolling window; row 25 lies outside it and never scrolls.
//
//   cursor at column 70, writeText of 11 bytes (fit rule) -> stays on the
//     row, fills columns 70 to 80, cursor at column 1 of the next row
//   cursor at column 71, writeText of 11 bytes            -> line end first
//   cursor at column 1, writeText of 81 bytes             -> line end
//     first, one full row, the last byte in column 1 of the row after
//   lineEnd on row 24 -> rows 2..24 move up, row 24 becomes blanks in the
//     current colours, row 25 is untouched, the cursor stays on row 24
//   lineEnd on row 25 -> the same scroll, and the cursor goes to row 24
//   TAB at column 1 -> column 9; at column 9 -> column 17
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"

namespace tle {

// One character cell: its byte and the colours it was written with.
struct Cell {
  unsigned char character = ' ';
  std::uint8_t foreground = colour::lightGrey;  // 0..15 of the PC text palette
  std::uint8_t background = colour::black;      // 0..7
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cursor and the colours that cells written from now on take.
struct ConsoleState {
  int cursorRow = 1;                   // 1..25
  int cursorColumn = 1;                // 1..width, never beyond width between operations
  int foreground = colour::lightGrey;  // 0..15
  bool blink = false;
  int background = colour::black;  // 0..7
  int border = colour::black;      // 0..15
};

class Screen;

// How Screen::rowText gives a row, always without its colours: each cell's
// byte as it is, or (glyphs) the bytes outside 32..126 as their code page
// 437 glyph in UTF-8, as a transcript writes them; with or without the
// blanks that end the row (byte 0 shows as a blank and goes with them in
// glyph form).
//   cells "AB", byte 27, blanks: {}                   -> the 80 bytes as they are
//   {.glyphs = true, .trailingBlanks = false}          -> "AB←"
struct RowTextForm {
  bool glyphs = false;
  bool trailingBlanks = true;
};

// Told by the model just before it throws rows away, so that a transcript
// can keep them.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // Row 1 is about to scroll off the top of the window.
  virtual void rowScrollingOff(const Screen&) {}
  // Every row is about to be blanked by a clear.
  virtual void screenClearing(const Screen&) {}
};

class Screen {
 public:
  static constexpr int rows = 25;
  static constexpr int windowBottom = 24;  // the last row that scrolls
  static constexpr int standardWidth = 80;

  // Every cell a light grey blank on black; the cursor where the display
  // had it.
  explicit Screen(int width = standardWidth, int startRow = 1, int startColumn = 1);

  int width() const { return width_; }
  const ConsoleState& state() const { return state_; }
  ConsoleState& state() { return state_; }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  Cell& cell(int row, int column) {
    markWritten(row);
    return cells_[index(row, column)];
  }

  // The text of a row in the form asked for (see RowTextForm).
  std::string rowText(int row, RowTextForm form = {}) const;
  // The same text put at the end of `text`, which needs no string of its
  // own per row: a transcript gathers its rows into one piece this way.
  void appendRowText(std::string& text, int row, RowTextForm form = {}) const;
  // The last column of a row whose cell does not show as a blank (byte 32,
  // or with glyphs also byte 0), 0 when the whole row does.
  int lastShownColumn(int row, bool glyphs) const;

  // -- Writing ---------------------------------------------------------
  // The text's bytes in turn, control bytes acting. With the fit rule a
  // text that would pass the right edge gets a line end first.
  void writeText(std::string_view text, bool fitRule);
  // The same with every byte put into a cell as putCharacter puts it: a
  // byte below 32 shows as its glyph and never moves the cursor, clears
  // or beeps. For data, such as a name read from a file.
  //   "A\x0b\x0c\x1eB" at column 1 -> five cells "A", 11, 12, 30, "B";
  //     the cursor at column 6 of the same row
  void writeData(std::string_view text, bool fitRule);
  // One byte: from 32 upward and the bytes below 32 without a meaning are
  // shown; 7, 9, 10, 11, 12, 13 and 28 to 31 act.
  void writeByte(unsigned char byte);
  // Puts the byte into the cell at the cursor with the current colours and
  // moves the cursor one column right; past the last column a line end
  // follows. Control bytes are shown as characters here.
  void putCharacter(unsigned char byte);
  // Column 1; one row down on rows 1 to 23, a scroll of the window on rows
  // 24 and 25.
  void lineEnd();
  // Every cell a blank in the current colours; cursor to row 1, column 1.
  void clear();

  // -- Colours and cursor ------------------------------------------------
  // Foreground 0..31 (16..31 blink), background 0..15 (kept mod 8),
  // border 0..15; checked and applied in that order, code 5 for a value
  // out of range (the values before it stay applied).
  void setColours(std::optional<int> foreground, std::optional<int> background, std::optional<int> border);
  // Row 1..25 and column 1..width, both checked before the cursor moves;
  // code 5 otherwise. A left-out value keeps the current one.
  void placeCursor(std::optional<int> row, std::optional<int> column);

  // Whether the cursor shows: only while a line is being typed.
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // -- What a display needs to follow the model ----------------------------
  // Bit r-1 is set for every row r whose cells changed since the display
  // last took them.
  std::uint32_t dirtyRows() const { return dirtyRows_; }
  void clearDirtyRows() { dirtyRows_ = 0; }
  // Counts every clear and every beep since the start.
  std::uint64_t clearCount() const { return clearCount_; }
  std::uint64_t beepCount() const { return beepCount_; }
  // Counts every scroll of the window since the start: a row of the window
  // that was on row r is now on row r minus the scrolls since.
  std::uint64_t scrollCount() const { return scrollCount_; }

  void setObserver(ScreenObserver* observer) { observer_ = observer; }

 private:
  std::size_t index(int row, int column) const { return static_cast<std::size_t>((row - 1) * width_ + (column - 1)); }
  Cell blankCell() const;
  void markRow(int row) { dirtyRows_ |= std::uint32_t{1} << (row - 1); }
  void markWritten(int row) { writtenRows_ |= std::uint32_t{1} << (row - 1); }
  void scrollWindow();
  // writeText and writeData: the bytes `taken` puts into cells go in
  // as runs along the row, every other byte through writeByte.
  template <typename TakesCell>
  void writeBytes(std::string_view text, bool fitRule, TakesCell taken);

  int width_;
  ConsoleState state_;
  std::vector<Cell> cells_;
  bool cursorVisible_ = false;
  std::uint32_t dirtyRows_ = 0;
  // Bit r-1 is clear while row r holds only the blanks that the start, a
  // clear or a scroll put there: the end of a run and every clear ask for
  // the last row that shows something, and most rows are such blanks.
  std::uint32_t writtenRows_ = 0;
  std::uint64_t clearCount_ = 0;
  std::uint64_t beepCount_ = 0;
  std::uint64_t scrollCount_ = 0;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace tle
