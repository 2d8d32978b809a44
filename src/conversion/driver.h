// The conversion driver: the program's whole run, one numbered step at a
// time, with its dialogue, its three handlers and the progress count.
//
// A run on a command-line name converts that one file; a run without one
// asks for names until the user answers "n" to " Other file to convert
// (y/n) ? ". "ORBEL.KEL" is emptied once per run and every converted file
// is appended to it. The end of the keyboard's keys while a line is awaited
// ends the run as the answer "n" would.
#pragma once

#include <cstdint>
#include <string_view>

#include "trap/error_trap.h"
#include "textnum/picture.h"
#include "textnum/text.h"

namespace tle {

class Console;
class FileTable;

// The banner on row 2 of the screen.
inline constexpr std::string_view banner = "Conversion 2 line NASA => ORBEL Helvantorium 2000 (Quarn/Velik) v2.0e";

// The program's exit statuses.
namespace exitStatus {
inline constexpr int converted = 0;  // every source file ended with " Result in the file ORBEL.KEL "
inline constexpr int failed = 1;     // a file ended with a handler's message or with no elements
inline constexpr int fatal = 2;      // the fatal report
}  // namespace exitStatus

// The fatal report on the screen, light grey on black after a line end:
// "Error" + code + " at pgm-ctr:" + location, the numbers in printed form:
// code 62 at location 301 shows as "Error 62  at pgm-ctr: 301 ".
void showFatalReport(Console& console, int code, std::uint32_t location);

class Driver {
 public:
  static constexpr int sourceFile = 1;
  static constexpr int outputFile = 2;

  Driver(Console& console, FileTable& files, ErrorTrap& trap) : console_(console), files_(files), trap_(trap) {}

  // Runs the program from its first step to its end and returns the exit
  // status. The screen is restored and every file closed on the way out.
  int run(const Text& tail);

 private:
  enum class Step {
    start, banner, takeTail, resetOutput, chooseName, askName, newName, existenceCheck, writeCheck,
    conversion, runningLine, openOutput, scan, done, summary, nextFile, question, quit, end
  };

  Step perform(Step step);
  void scan();
  static float countAfter(float first, std::uint64_t sets);
  void redrawCount();
  void showHandlerMessage(Handler handler);
  int fatalReport();

  Console& console_;
  FileTable& files_;
  ErrorTrap& trap_;
  PictureFormatter pictures_;

  const Text* tail_ = nullptr;  // the command tail of the run
  Text sourceName_;
  Text reply_;
  float satelliteCount_ = 0;
  double countRow_ = 0;
  double countColumn_ = 0;
  bool anyFailure_ = false;
};

}  // namespace tle
