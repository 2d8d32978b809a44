#include "conversion/count_line.h"

#include <cmath>

namespace tle {

void CountLine::placeAtCursor() {
  countColumn_ = console_.cursorColumnNow() - 3;
  countRow_ = console_.cursorRowNow();
  pending_ = false;
  sinceDrawn_ = 0;
}

void CountLine::draw(float count) {
  pending_ = false;
  sinceDrawn_ = 0;
  const int column = console_.cursorColumnNow();
  const int row = console_.cursorRowNow();
  console_.placeCursor(static_cast<int>(std::lround(countRow_)), static_cast<int>(std::lround(countColumn_)));
  console_.printNumber(static_cast<Extended>(count));
  console_.placeCursor(row, column);
}

}  // namespace tle
