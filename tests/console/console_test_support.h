// Helpers shared by the console tests.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "support/messages.h"
#include "support/raised_code.h"
#include "trap/error_trap.h"

namespace tle::consoletest {

using tle::testing::banner;
using tle::testing::prompted;
using tle::testing::raisedCode;
using tle::testing::shown;
namespace message = tle::testing::message;

// The program's banner as the driver draws it: the screen cleared, then the
// banner light grey on blue on row 2, the background black again.
inline void showBanner(Console& c) {
  c.clearScreen();
  c.setBackground(1);
  c.printLineEnd();
  c.printText(banner);
  c.printLineEnd();
  c.setBackground(0);
}

// The running count redrawn as the conversion draws it: `count` at its
// place (row, column), then the cursor back where it was.
inline void redrawCount(Console& c, int row, int column, int count) {
  int cursorRow = c.cursorRowNow(), cursorColumn = c.cursorColumnNow();
  c.placeCursor(row, column);
  c.printNumber(count);
  c.placeCursor(cursorRow, cursorColumn);
}

}  // namespace tle::consoletest
