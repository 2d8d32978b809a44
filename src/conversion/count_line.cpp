#include "conversion/count_line.h"

#include <algorithm>
#include <string>

#include "conversion/messages.h"
#include "textnum/extended.h"
#include "textnum/number_text.h"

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
  const auto recorded = roundHalfAway(countRow_);
  if (recorded > Screen::windowBottom) return static_cast<int>(recorded);  // outside the window: never scrolls
  const auto scrolled = static_cast<long long>(console_.screen().scrollCount() - scrollsAtPlace_);
  const long long row = recorded - scrolled;
  return row >= 1 ? static_cast<int>(row) : 0;
}

void CountLine::draw(float count) {
  pending_ = false;
  sinceDrawn_ = 0;
  if (!shown()) {
    openRunningLine(count);
    return;
  }
  const int column = console_.cursorColumnNow();
  const int row = console_.cursorRowNow();
  console_.placeCursor(currentRow(), static_cast<int>(roundHalfAway(countColumn_)));
  printCount(count);
  console_.placeCursor(row, column);
}

// A count narrower than one drawn before at the same place (after a
// failure, the count goes back to the blocks in the file: 264 -> 2) is
// followed by blanks up to the end of the wider one, so that no digit of
// it stays beside the new count.
void CountLine::printCount(float count) {
  const FreeText printed = printedForm(static_cast<Extended>(count));
  const auto width = static_cast<int>(printed.view().size());
  console_.printText(printed.view());
  if (width < drawnWidth_) {
    console_.printText(std::string(static_cast<std::size_t>(drawnWidth_ - width), ' '));
  } else {
    drawnWidth_ = width;
  }
}

// As the driver's running line, on a row of its own.
void CountLine::openRunningLine(float count) {
  if (console_.cursorColumnNow() != 1) console_.printLineEnd();
  console_.printText(message::running);
  console_.printText(message::countLabel);
  const int column = console_.cursorColumnNow();
  drawnWidth_ = 0;  // a new place: nothing drawn there yet
  printCount(count);
  placeAtCursor();
  scanning_ = true;
  noted_ = count;
  countColumn_ = column;  // the printed form is wider than " 0 " past 9
}

bool CountLine::shown() const {
  const int countRow = currentRow();
  return countRow != 0 && console_.rowShownLater(countRow);
}

bool CountLine::beforeMessage(int rows) {
  if (!scanning_) return false;
  // A message always has a count in sight above it, also once the message
  // has scrolled the window: a running line that would go meanwhile is
  // replaced first.
  const int lineEnds = rows + (open_ ? 1 : 0);
  const int scrolls = std::max(0, console_.cursorRowNow() + lineEnds - Screen::windowBottom);
  if (shown() && currentRow() - scrolls < 1) {
    show();  // the old line leaves with the count of this moment
    if (open_) console_.printLineEnd();
    open_ = false;
    openRunningLine(noted_);
  } else if (pending_ || !shown()) {
    draw(noted_);
  }
  if (!open_) return false;
  open_ = false;
  console_.printLineEnd();
  return true;
}

}  // namespace tle
