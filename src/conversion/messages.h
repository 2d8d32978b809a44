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

#include <cstdint>
#include <string>
#include <string_view>

#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle {

class Console;
struct SetTally;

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
// A converted file; with another output (-o) resultRow names it.
inline constexpr std::string_view result = " Result in the file ORBEL.KEL ";
inline constexpr std::string_view resultBefore = " Result in the file ";
inline constexpr std::string_view resultOnStandardOutput = " Result on standard output ";
// A file without a single accepted set, in two message lines.
inline constexpr std::string_view noElementsFirst = "  Source file not including orbital  ";
inline constexpr std::string_view noElementsSecond = "  elements in NASA format (2 lines)  ";
// The handlers' messages.
inline constexpr std::string_view notFound = " Cannot find the source file in the directory ";
inline constexpr std::string_view writeProtected = " Source file protected in write ";
inline constexpr std::string_view error = " Error ";
// A source that is the output file itself, by any name: refused untouched
// (sourceIsOutputRow names another output).
inline constexpr std::string_view sourceIsOutput = " Source file is the output file ORBEL.KEL ";
inline constexpr std::string_view sourceIsOutputBefore = " Source file is the output file ";
inline constexpr std::string_view sourceIsStandardOutput = " Source file is standard output ";
// A set's problems, around its name line.
inline constexpr std::string_view wrongLengthBefore = "Checksum error ";
inline constexpr std::string_view wrongLengthAfter = " - next";
inline constexpr std::string_view badChecksumBefore = "Checksum error in ";
inline constexpr std::string_view badChecksumAfter = " - flagged";
// Appended to the name of a set with a bad checksum, in its block's label.
// An element message's object that cannot be a two-line set: skipped.
inline constexpr std::string_view incompleteBefore = "Incomplete elements ";
inline constexpr std::string_view incompleteAfter = " - next";
// After "Incomplete elements " and the name: a set cut off by the end of
// its file (Scanner).
inline constexpr std::string_view cutOffAfter = " - cut off by the end of the file";
// Under the "no elements" lines of an element message: how it was read,
// " Read as an element message in JSON: 3 objects skipped ".
inline constexpr std::string_view readAsBefore = "  Read as an element message in ";
inline constexpr std::string_view readAsMiddle = ": ";
inline constexpr std::string_view readAsOne = " object skipped  ";
inline constexpr std::string_view readAsMany = " objects skipped  ";

inline constexpr std::string_view badChecksumMark = "         (checksum error 2-L)";
// The fatal report: "Error" + code + " at pgm-ctr:" + location.
inline constexpr std::string_view fatalError = "Error";
inline constexpr std::string_view fatalLocation = " at pgm-ctr:";
// Before each file's conversion when the command line names several.
inline constexpr std::string_view fileHeading = " File ";
// On standard error for a file without a single accepted set.
inline constexpr std::string_view noElementsReason = "no element sets found";
// The reasons the driver itself finds.
inline constexpr std::string_view sourceIsOutputReason = "is the output file itself";
inline constexpr std::string_view outputGone = "removed or replaced during the run";
// The output's name in a reason's row when the blocks go to standard output.
inline constexpr std::string_view standardOutput = "standard output";
// The last row of a run that a signal stopped: before and after the
// blocks in ORBEL.KEL, "17,540", then the file's name and a blank.
inline constexpr std::string_view stoppedBefore = " Stopped: ";
inline constexpr std::string_view stoppedAfter = " blocks in ";
// The same when the run has not changed the output: " Stopped: ORBEL.KEL
// kept as it was ".
inline constexpr std::string_view stoppedKept = " kept as it was ";
// While a named pipe's open waits: "  feed.tle: waiting for a writer".
inline constexpr std::string_view waitingForWriter = "waiting for a writer";
// Each failure on standard error, when standard output is no terminal:
// "tle2orbel: " + the reason's row without its indent, and LF.
inline constexpr std::string_view reportPrefix = "tle2orbel: ";
// The input ended at the first name prompt: no file was named.
inline constexpr std::string_view standardInput = "standard input";
inline constexpr std::string_view endedBeforeAName = "ended before a file was named";
// The blocks were to go to standard output, which was closed at the start.
inline constexpr std::string_view outputClosed = "closed";
}  // namespace message

// The row of a converted file: message::result for ORBEL.KEL, " Result in
// the file my.kel " for another, " Result on standard output " for "-o -".
std::string resultRow(std::string_view output, bool standardOutput);
// " Source file is the output file my.kel ", the same way, and " Source
// file is standard output ".
std::string sourceIsOutputRow(std::string_view output, bool standardOutput);

// The summary of a file in which sets were passed over (SetTally), after
// the file's name and ": " on the screen and on standard error:
//   "488 blocks; 2 sets skipped (checksum), 1 flagged, 1 incomplete at the end"
//   "1 block; 3 objects skipped (incomplete)"
// The blocks are those the file gave, grouped as the stopped row groups
// them ("17,540").
std::string summaryWords(std::uint64_t blocks, const SetTally& tally);

// A name for standard error, which may be a terminal: as it is, unless it
// holds a byte below 32, 127, or bytes that are no UTF-8 character (or a
// C1 control); then in the quoting of a shell, as GNU tools write such
// names, the bytes in $'...' escapes:
//   "a b.tle"            -> a b.tle
//   "x\033]2;PWNED\007"  -> 'x'$'\033'']2;PWNED'$'\a'
//   "it's\n"             -> 'it'\''s'$'\n'
//   "\xff.tle"           -> ''$'\377''.tle'
std::string quotedName(std::string_view name);
// Words for standard error: each byte below 32 (or 127) as \ooo, so that
// none reaches a terminal raw. Words with none stay as they are.
std::string escapedWords(std::string_view words);

// Why a failure happened, in plain words, for the row under a handler's
// message and for standard error. The raising floor's own text when it
// gave one, else the words of its system error (platform/failure_reason.h;
// the system's own, in lower case, where the program has none), else
// those of the code:
//   ENOENT -> "no such file"            EISDIR -> "is a folder"
//   EWOULDBLOCK (the lock of ORBEL.KEL) -> "in use by another tle2orbel run"
//   ENOSPC, or code 61 alone -> "no space left on the device"
//   code 62 alone -> "cut short"        code 5 alone -> "not well-formed"
// With a line: "line 18: " before the words.
std::string reasonWords(int code, const Reason& reason);

// The reason's row: two blanks, the file's name (when known), ": ", the
// words: "  missing.tle: no such file". Without a name: "  " + the words.
std::string reasonRow(std::string_view fileName, int code, const Reason& reason);

// The row of a stopped run: " Stopped: 17,540 blocks in ORBEL.KEL ".
std::string stoppedRow(std::uint64_t blocks, std::string_view output = outputName);
// The row of a run stopped before it changed its output (a stop at the
// first prompt, or while a named pipe waits for its writer): " Stopped:
// ORBEL.KEL kept as it was ".
std::string stoppedKeptRow(std::string_view output = outputName);

// The row shown while the open of a named pipe waits for a program to
// write to it: "  feed.tle: waiting for a writer".
std::string waitingRow(std::string_view sourceName);

// A whole number with its thousands grouped by commas: 17540 -> "17,540".
std::string groupedDigits(std::uint64_t value);

// One message line: text on the background colour, then a blank on black
// and a line end. The text is shown as data (Console::printData): a
// control byte in a name within it takes a cell as its glyph.
void showMessage(Console& console, int background, std::string_view text);

// A set's problem: before, the name line and after on red, a line end,
// then a line end on black. The name line is data: its bytes below 32
// show as their glyphs and never move the cursor; the block keeps them
// as they are.
// `reason`, when given, follows after a blank, on the same row when it
// fits there.
void showSetProblem(Console& console, std::string_view before, const Text& nameLine, std::string_view after,
                    std::string_view reason = {});

}  // namespace tle
