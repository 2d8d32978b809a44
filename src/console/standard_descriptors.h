// Descriptors 0, 1 and 2 for a program started with some of them closed.
//
// A file the program opens takes the lowest free descriptor. Started with
// standard input and output closed (`tle2orbel sat.tle <&- >&-`), the
// source would be opened as descriptor 0 and read as the keyboard, and
// ORBEL.KEL as descriptor 1 would receive the screen among its blocks. So
// every one of 0, 1 and 2 that is closed at the start is opened on
// /dev/null (0 for reading, 1 and 2 for writing) before anything else is
// opened: the keys then end at once, and the screen goes nowhere.
#pragma once

namespace tle {

// Call first thing in main. Where /dev/null cannot be opened, the
// descriptor stays closed.
void openClosedStandardDescriptors();

}  // namespace tle
