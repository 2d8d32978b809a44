#include "console/screen.h"

#include <algorithm>

#include "console/cp437.h"
#include "trap/error_trap.h"

namespace tle {

Screen::Screen(int width, int startRow, int startColumn)
    : width_(width), cells_(static_cast<std::size_t>(rows * width)) {
  state_.cursorRow = std::clamp(startRow, 1, rows);
  state_.cursorColumn = std::clamp(startColumn, 1, width);
}

// The end of the row is found first, so that a blank row or a blank tail
// costs no string work: a cell shows as a blank when it holds " ", or 0
// where the glyphs are shown (byte 0's glyph is a blank); no other glyph
// ends in one.
std::string Screen::rowText(int row, RowTextForm form) const {
  int end = width_;
  if (!form.trailingBlanks) {
    auto blank = [&](unsigned char byte) { return byte == ' ' || (form.glyphs && byte == 0); };
    while (end > 0 && blank(cell(row, end).character)) --end;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(end));
  for (int c = 1; c <= end; ++c) {
    unsigned char byte = cell(row, c).character;
    if (!form.glyphs || (byte >= 32 && byte <= 126))
      text += static_cast<char>(byte);
    else
      text += cp437Glyph(byte);
  }
  return text;
}

Cell Screen::blankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(state_.foreground), static_cast<std::uint8_t>(state_.background),
              state_.blink};
}

void Screen::writeText(std::string_view text, bool fitRule) {
  if (fitRule && state_.cursorColumn - 1 + static_cast<long>(text.size()) > width_) lineEnd();
  for (char byte : text) writeByte(static_cast<unsigned char>(byte));
}

void Screen::putCharacter(unsigned char byte) {
  Cell written = blankCell();
  written.character = byte;
  cell(state_.cursorRow, state_.cursorColumn) = written;
  markRow(state_.cursorRow);
  if (++state_.cursorColumn > width_) lineEnd();
}

void Screen::writeByte(unsigned char byte) {
  ConsoleState& st = state_;
  switch (byte) {
    case 7:
      ++beepCount_;
      break;
    case 9:
      for (int n = 8 - (st.cursorColumn - 1) % 8; n > 0; --n) putCharacter(' ');
      break;
    case 10:
    case 13:
      lineEnd();
      break;
    case 11:
      st.cursorRow = 1;
      st.cursorColumn = 1;
      break;
    case 12:
      clear();
      break;
    case 28:  // right; from the last column to the next row, but not below row 24
      if (st.cursorColumn < width_) {
        ++st.cursorColumn;
      } else if (st.cursorRow < windowBottom) {
        st.cursorColumn = 1;
        ++st.cursorRow;
      }
      break;
    case 29:  // left; from column 1 to the last column of the row above
      if (st.cursorColumn > 1) {
        --st.cursorColumn;
      } else if (st.cursorRow > 1) {
        st.cursorColumn = width_;
        --st.cursorRow;
      }
      break;
    case 30:
      if (st.cursorRow > 1) --st.cursorRow;
      break;
    case 31:
      if (st.cursorRow < windowBottom) ++st.cursorRow;
      break;
    default:
      putCharacter(byte);
  }
}

void Screen::scrollWindow() {
  if (observer_) observer_->rowScrollingOff(*this);
  auto rowStart = [&](int row) { return cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)); };
  std::copy(rowStart(2), rowStart(windowBottom + 1), rowStart(1));
  std::fill(rowStart(windowBottom), rowStart(windowBottom + 1), blankCell());
  dirtyRows_ |= (std::uint32_t{1} << windowBottom) - 1;  // rows 1 to 24
  ++scrollCount_;
}

void Screen::lineEnd() {
  state_.cursorColumn = 1;
  if (state_.cursorRow < windowBottom) {
    ++state_.cursorRow;
    return;
  }
  scrollWindow();
  state_.cursorRow = windowBottom;
}

void Screen::clear() {
  if (observer_) observer_->screenClearing(*this);
  std::fill(cells_.begin(), cells_.end(), blankCell());
  dirtyRows_ = (std::uint32_t{1} << rows) - 1;
  ++clearCount_;
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
}

void Screen::setColours(std::optional<int> foreground, std::optional<int> background, std::optional<int> border) {
  if (foreground) {
    if (*foreground < 0 || *foreground > 31) raiseError(code::invalidArgument);
    state_.foreground = *foreground % 16;
    state_.blink = *foreground >= 16;
  }
  if (background) {
    if (*background < 0 || *background > 15) raiseError(code::invalidArgument);
    state_.background = *background % 8;
  }
  if (border) {
    if (*border < 0 || *border > 15) raiseError(code::invalidArgument);
    state_.border = *border;
  }
}

void Screen::placeCursor(std::optional<int> row, std::optional<int> column) {
  int r = row.value_or(state_.cursorRow);
  int c = column.value_or(state_.cursorColumn);
  if (r < 1 || r > rows) raiseError(code::invalidArgument);
  if (c < 1 || c > width_) raiseError(code::invalidArgument);
  state_.cursorRow = r;
  state_.cursorColumn = c;
}

}  // namespace tle
