// The program's banner and messages as a user sees them, written out here
// once for every test (never taken from the program's own sources, so that
// a changed text fails the tests that show it).
//
// A message is the text the program prints, blanks included; its coloured
// cell ends at the last of them. Where trailing blanks are not kept (a row
// of a transcript, a row read back from a screen), it shows as shown():
//
//   shown(message::notFound) == " Cannot find the source file in the directory"
//   prompted(message::namePrompt, "sat.tle") == " Name of the 2 line element file  ? sat.tle"
#pragma once

#include <string>

namespace tle::testing {

// Row 2 of the screen, light grey on blue.
inline const std::string banner = "Conversion 2 line NASA => ORBEL Helvantorium 2000 (Quarn/Velik) v2.0e";

namespace message {

// Prompts: the line editor adds "? " and the typed answer.
inline const std::string namePrompt = " Name of the 2 line element file  ";
inline const std::string otherFile = " Other file to convert  (y/n) ";

// The running line: the count follows it.
inline const std::string running = " Running...  Number of satellites: ";

// The ends of a source file, each in its own colour.
inline const std::string result = " Result in the file ORBEL.KEL ";
inline const std::string notFound = " Cannot find the source file in the directory ";
inline const std::string protectedSource = " Source file protected in write ";
inline const std::string error = " Error ";
inline const std::string sourceIsOutput = " Source file is the output file ORBEL.KEL ";
// Two rows, one below the other.
inline const std::string noElements = "  Source file not including orbital  ";
inline const std::string noElementsSecond = "  elements in NASA format (2 lines)  ";

}  // namespace message

// A failure's line on standard error (standard output not a terminal):
// "tle2orbel: FILE: reason" and LF; the summary of a file that lost or
// flagged sets is such a line too: "tle2orbel: FILE: 4 blocks; 1 flagged".
// A run that converts every file writes nothing there but summaries; any
// other run only such lines.
inline const std::string reportPrefix = "tle2orbel: ";
inline bool onlyFailureReports(const std::string& errors, bool summariesOnly = false) {
  for (std::size_t at = 0; at < errors.size();) {
    if (errors.compare(at, reportPrefix.size(), reportPrefix) != 0) return false;
    const std::size_t end = errors.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = errors.substr(at, end - at);
    if (summariesOnly && line.find(" blocks; ") == std::string::npos && line.find(" block; ") == std::string::npos)
      return false;
    at = end + 1;
  }
  return true;
}
inline bool errorsFitStatus(const std::string& errors, int status) {
  return onlyFailureReports(errors, status == 0 || status == 3);
}

// The text without its trailing blanks, as a transcript row shows it.
inline std::string shown(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// A prompt's row once `answer` is typed.
inline std::string prompted(const std::string& prompt, const std::string& answer) { return prompt + "? " + answer; }

}  // namespace tle::testing
