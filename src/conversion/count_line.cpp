#include "conversion/count_line.h"

#include <cmath>

#include "conversion/messages.h"

namespace tle {

void CountLine::placeAtCursor() {
  countColumn_ = console_.cursorColumnNow() - 3;
  countRow_ = console_.cursorRowNow();
  scrollsAtPlace_ = console_.screen().scrollCount();
  pending_ = false;
  open_ = true;
  sinceDrawn_ = 0;
}

int CountLine::currentRow() const {
  const auto recorded = static_cast<long long>(std::lround(countRow_));
  if (recorded > Screen::windowBottom) return static_cast<int>(recorded);  // outside the window: never scrolls
  const auto scrolled = static_cast<long long>(console_.screen().scrollCount() - scrollsAtPlace_);
  const long long row = recorded - scrolled;
  return row >= 1 ? static_cast<int>(row) : 0;
}

void CountLine::draw(float count) {
  pending_ = false;
  sinceDrawn_ = 0;
  const int countRow = currentRow();
  if (countRow == 0 || !console_.rowShownLater(countRow)) {
    openRunningLine(count);
    return;
  }
  const int column = console_.cursorColumnNow();
  const int row = console_.cursorRowNow();
  console_.placeCursor(countRow, static_cast<int>(std::lround(countColumn_)));
  console_.printNumber(static_cast<Extended>(count));
  console_.placeCursor(row, column);
}

// As the driver's running line, on a row of its own.
void CountLine::openRunningLine(float count) {
  if (console_.cursorColumnNow() != 1) console_.printLineEnd();
  console_.printText(message::running);
  console_.printText(message::countLabel);
  const int column = console_.cursorColumnNow();
  console_.printNumber(static_cast<Extended>(count));
  placeAtCursor();
  countColumn_ = column;  // the printed form is wider than " 0 " past 9
}

void CountLine::beforeMessage() {
  show();
  if (!open_) return;
  open_ = false;
  console_.printLineEnd();
}

}  // namespace tle
