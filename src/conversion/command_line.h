// What the arguments of the command line ask for.
//
//   (none)                     -> the dialogue: names are asked for
//   -h or --help               -> the usage on standard output
//   -V or --version            -> the version on standard output
//   a.tle                      -> that one file, with the rules of the
//                                 command tail (commandTail): leading
//                                 blanks dropped, trailing blanks kept
//   a.tle b.tle "c d.tle"      -> each file in turn, into one ORBEL.KEL
//   -- -h                      -> "--" ends the options: the file "-h"
//   -o FILE, -oFILE, --output FILE, --output=FILE
//                              -> the blocks go to FILE, not ORBEL.KEL;
//                                 "-o -": to standard output; an empty
//                                 FILE, or none, is refused
//   -q, --quiet                -> no screen and no transcript: only the
//                                 failure and summary lines on standard
//                                 error
//   --strict                   -> a set skipped, flagged or cut off makes
//                                 the run end with status 3
//   -  (as a source)           -> standard input
//   -x (no file of that name)  -> refused before any file is touched:
//                                 "unknown option -x"
// "-h", "--help", "-V" and "--version" anywhere before "--" are answered,
// the first of them, whatever else the line holds and even when a file of
// that name exists (./-h converts it). The other options are options
// wherever they stand before "--", whatever files exist. Any other
// argument before "--" that starts with "-" is a file name when a file of
// that name exists, and otherwise an unknown option.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tle {

struct CommandLine {
  enum class Action { convert, help, version, unknownOption };
  Action action = Action::convert;
  // The source names as given, in order (convert only); the driver takes
  // each as a command tail. Empty: the dialogue asks.
  std::vector<std::string> sources;
  // The output file's name (-o); "-" is standard output. Empty: ORBEL.KEL.
  std::string output;
  bool quiet = false;   // -q, --quiet
  bool strict = false;  // --strict
  // The refused argument (unknownOption only); an option that lacks its
  // file name is the option itself.
  std::string unknownOption;
  // What is wrong, for the one line on standard error (unknownOption
  // only): "unknown option -x", "option -o needs a file name".
  std::string problem;
};

// exists tells whether a file of the given name exists.
CommandLine readCommandLine(int argc, const char* const* argv, const std::function<bool(const char*)>& exists);

// The usage text of --help, and the first lines of the version text.
extern const std::string_view usageText;
// The line after a refused command line's own: "Try 'tle2orbel --help' for
// more information."
extern const std::string_view tryHelpText;

}  // namespace tle
