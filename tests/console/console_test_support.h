// Helpers shared by the console tests.
#pragma once

#include "support/raised_code.h"

#include <functional>
#include <string>

#include "console/console.h"
#include "trap/error_trap.h"

namespace tle::consoletest {

using tle::testing::raisedCode;

// The program's banner as the driver draws it: the screen cleared, then the
// banner light grey on blue on row 2, the background black again.
inline void showBanner(Console& c) {
  c.clearScreen();
  c.setBackground(1);
  c.printLineEnd();
  c.printText("Conversion 2 line NASA => ORBEL Helvantorium 2000 (Quarn/Velik) v2.0e");
  c.printLineEnd();
  c.setBackground(0);
}

}  // namespace tle::consoletest
