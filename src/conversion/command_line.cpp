#include "conversion/command_line.h"

#include <cstring>
#include <string>

#include "conversion/messages.h"

namespace tle {

const std::string_view usageText =
    "Usage: tle2orbel [-q] [--strict] [-o OUTPUT] [SOURCE-FILE...]\n"
    "       tle2orbel -h | --help | -V | --version\n"
    "\n"
    "Converts NASA two-line element files, and Orbit Mean-Elements Messages\n"
    "in CSV, XML, JSON or KVN (chosen by the file's first bytes), into\n"
    "ORBEL.KEL, labelled element blocks in the current directory. ORBEL.KEL\n"
    "is locked against a second run, and emptied once per run when the first\n"
    "source file is open: a run that converts nothing leaves it as it was.\n"
    "With SOURCE-FILEs it converts each in turn into it and ends; without\n"
    "one it asks for file names and collects the blocks of every file\n"
    "converted in the run. Source files are only read; - is standard input.\n"
    "\n"
    "  -o, --output=FILE  the blocks into FILE instead of ORBEL.KEL;\n"
    "                 - is standard output (the screen then goes to the\n"
    "                 terminal; without one the run is quiet)\n"
    "  -q, --quiet    no screen and no transcript: only the failure and\n"
    "                 summary lines on standard error\n"
    "      --strict   a set skipped, flagged or cut off by the end of its\n"
    "                 file makes the exit status 3\n"
    "  -h, --help     this text (anywhere before --)\n"
    "  -V, --version  the version (anywhere before --)\n"
    "  --             ends the options: what follows are file names\n"
    "A file whose name starts with \"-\" is converted when it exists, or\n"
    "after --, or as ./-name (so ./--help converts a file named --help).\n"
    "\n"
    "When sets of a file were skipped, flagged or cut off by its end, a\n"
    "row and a line on standard error say how many (when standard output\n"
    "is no terminal): tle2orbel: a.tle: 488 blocks; 2 sets skipped\n"
    "(checksum), 1 flagged, 1 incomplete at the end\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file not converted or\n"
    "ORBEL.KEL in use by another run, 2 a wrong command line or the fatal\n"
    "report, 3 (with --strict) every file converted but a set lost or\n"
    "flagged, 128 + n after signal n.\n"
    "See tle2orbel(1).\n";

const std::string_view tryHelpText = "Try 'tle2orbel --help' for more information.\n";

namespace {

bool isOneOf(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, const std::function<bool(const char*)>& exists) {
  CommandLine line;
  auto refuse = [&line](std::string argument, std::string problem) {
    line.action = CommandLine::Action::unknownOption;
    line.unknownOption = std::move(argument);
    line.problem = std::move(problem);
    line.sources.clear();
    return line;
  };
  // A question about the program itself, anywhere before "--", is answered
  // whatever else the line holds; the first one asked.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (isOneOf(argv[i], "-o", "--output")) {
      ++i;  // the file name that follows is no question
      continue;
    }
    if (isOneOf(argv[i], "-h", "--help")) {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (isOneOf(argv[i], "-V", "--version")) {
      line.action = CommandLine::Action::version;
      return line;
    }
  }
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
      continue;
    }
    // The output's name: the next argument, or the rest of this one.
    const char* output = nullptr;
    std::string option;
    if (options && isOneOf(argument, "-o", "--output")) {
      option = argument;
      if (i + 1 == argc) return refuse(option, "option " + option + " needs a file name");
      output = argv[++i];
    } else if (options && std::strncmp(argument, "--output=", 9) == 0) {
      option = "--output";
      output = argument + 9;
    } else if (options && std::strncmp(argument, "-o", 2) == 0) {
      option = "-o";
      output = argument + 2;
    }
    if (output != nullptr) {
      // An empty name names no file: ORBEL.KEL is not what was asked for.
      if (*output == '\0') return refuse(option, "option " + option + " needs a file name, not an empty one");
      line.output = output;
      continue;
    }
    if (options && isOneOf(argument, "-q", "--quiet")) {
      line.quiet = true;
      continue;
    }
    if (options && std::strcmp(argument, "--strict") == 0) {
      line.strict = true;
      continue;
    }
    if (options && argument[0] == '-' && argument[1] != '\0' && !exists(argument))
      return refuse(argument, "unknown option " + quotedName(argument));  // safe for a terminal
    line.sources.emplace_back(argument);
  }
  return line;
}

}  // namespace tle
