// The program's own texts and numbers, each named once: the banner, the
// dialogue's prompts, the messages on the screen, the element file's name
// and the file numbers of the run.
//
// The texts are shown exactly as they stand here, blanks included. A
// message line is the message on its colour followed by one blank on
// black and a line end:
//   showMessage(console, colour::blue, message::result)
//     -> " Result in the file ORBEL.KEL " on blue, " " on black, line end
#pragma once

#include <string_view>

#include "textnum/text.h"

namespace tle {

class Console;

// The banner on row 2 of the screen.
inline constexpr std::string_view banner = "Conversion 2 line NASA => ORBEL Helvantorium 2000 (Quarn/Velik) v2.0e";

// The element file every run empties once and appends each converted
// source file to, in the current directory.
inline constexpr std::string_view outputName = "ORBEL.KEL";

// The numbers of the files a run opens.
namespace fileNumber {
inline constexpr int source = 1;  // the two-line element file being read
inline constexpr int output = 2;  // ORBEL.KEL
}  // namespace fileNumber

namespace prompt {
inline constexpr std::string_view sourceName = " Name of the 2 line element file  ";
inline constexpr std::string_view otherFile = " Other file to convert  (y/n) ";
}  // namespace prompt

namespace message {
// The running line, the count follows it.
inline constexpr std::string_view running = " Running...";
inline constexpr std::string_view countLabel = "  Number of satellites: ";
// A converted file.
inline constexpr std::string_view result = " Result in the file ORBEL.KEL ";
// A file without a single accepted set, in two message lines.
inline constexpr std::string_view noElementsFirst = "  Source file not including orbital  ";
inline constexpr std::string_view noElementsSecond = "  elements in NASA format (2 lines)  ";
// The handlers' messages.
inline constexpr std::string_view notFound = " Cannot find the source file in the directory ";
inline constexpr std::string_view writeProtected = " Source file protected in write ";
inline constexpr std::string_view error = " Error ";
// A source that is the output file itself, by any name: refused untouched.
inline constexpr std::string_view sourceIsOutput = " Source file is the output file ORBEL.KEL ";
// A set's problems, around its name line.
inline constexpr std::string_view wrongLengthBefore = "Checksum error ";
inline constexpr std::string_view wrongLengthAfter = " - next";
inline constexpr std::string_view badChecksumBefore = "Checksum error in ";
inline constexpr std::string_view badChecksumAfter = " - flagged";
// Appended to the name of a set with a bad checksum, in its block's label.
// An element message's object that cannot be a two-line set: skipped.
inline constexpr std::string_view incompleteBefore = "Incomplete elements ";
inline constexpr std::string_view incompleteAfter = " - next";

inline constexpr std::string_view badChecksumMark = "         (checksum error 2-L)";
// The fatal report: "Error" + code + " at pgm-ctr:" + location.
inline constexpr std::string_view fatalError = "Error";
inline constexpr std::string_view fatalLocation = " at pgm-ctr:";
}  // namespace message

// One message line: text on the background colour, then a blank on black
// and a line end.
void showMessage(Console& console, int background, std::string_view text);

// A set's problem: before, the name line and after on red, a line end,
// then a line end on black.
void showSetProblem(Console& console, std::string_view before, const Text& nameLine, std::string_view after);

}  // namespace tle
