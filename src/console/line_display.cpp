#include "console/line_display.h"

#include <algorithm>

#include "console/cp437.h"

namespace tle {

namespace {

// The row's cells from column `from` to `to` (1-based, inclusive), as the
// transcript writes them.
std::string cells(const Screen& screen, int row, int from, int to) {
  std::string text;
  for (int c = std::max(from, 1); c <= std::min(to, screen.width()); ++c) {
    unsigned char byte = screen.cell(row, c).character;
    if (byte >= 32 && byte <= 126)
      text += static_cast<char>(byte);
    else
      text += cp437Glyph(byte);
  }
  return text;
}

int lastNonBlank(const Screen& screen, int row) {
  for (int c = screen.width(); c >= 1; --c)
    if (screen.cell(row, c).character != ' ') return c;
  return 0;
}

}  // namespace

void LineDisplay::send() {
  if (buffer_.empty()) return;
  out_.write(buffer_);
  buffer_.clear();
}

void LineDisplay::finishRows(const Screen& screen, int lastRow) {
  for (int row = row_; row <= lastRow; ++row) {
    buffer_ += cells(screen, row, (row == row_ ? written_ : 0) + 1, lastNonBlank(screen, row));
    buffer_ += '\n';
  }
  if (lastRow >= row_) {
    row_ = lastRow + 1;
    written_ = 0;
  }
}

void LineDisplay::changed(const Screen& screen) {
  if (finished_) return;
  const ConsoleState& st = screen.state();
  if (st.cursorRow > row_) finishRows(screen, st.cursorRow - 1);
  if (screen.cursorVisible()) {
    int before = st.cursorColumn - 1;  // the columns before the cursor
    if (st.cursorRow < row_ || before < written_ - 1) {
      // Back over the start of the row, or the line erased at once: the
      // row again on a fresh line.
      buffer_ += '\n';
      row_ = st.cursorRow;
      buffer_ += cells(screen, row_, 1, before);
    } else if (before == written_ - 1) {
      buffer_ += "\b \b";
    } else {
      buffer_ += cells(screen, row_, written_ + 1, before);
    }
    written_ = before;
  }
  send();
}

void LineDisplay::rowScrollingOff(const Screen& screen) {
  if (finished_) return;
  // Only a line end scrolls: the cursor's row is finished with the rows
  // above it, and the cursor goes on at the window's last row.
  int cursorRow = screen.state().cursorRow;
  if (row_ <= cursorRow) {
    finishRows(screen, cursorRow);
    row_ = Screen::windowBottom;
  } else {
    row_ = std::max(row_ - 1, 1);
  }
  written_ = 0;
  send();
}

void LineDisplay::screenClearing(const Screen& screen) {
  if (finished_) return;
  int cursorRow = screen.state().cursorRow;
  finishRows(screen, cursorRow - 1);
  if (row_ == cursorRow && (written_ > 0 || lastNonBlank(screen, cursorRow) > 0)) finishRows(screen, cursorRow);
  row_ = 1;
  written_ = 0;
  send();
}

void LineDisplay::finish(const Screen& screen) {
  if (finished_) return;
  screenClearing(screen);
  finished_ = true;
}

}  // namespace tle
