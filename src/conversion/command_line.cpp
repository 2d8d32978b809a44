/*
 * Turns the program's arguments into one CommandLine and holds the usage text. The arguments are
 * walked twice: a first pass looks only for a help or version question and returns at once on
 * finding one, and a second collects the sources and the output name or stops at a refused
 * argument. Both passes must agree on which argument is the name after "-o" and where "--" ends
 * the options. No file is opened here; the caller's exists is asked instead.
 */
#include "conversion/command_line.h"

#include <cstring>
#include <string>

namespace tle {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const without one would be local to this file.
const std::string_view usageText =
    "Usage: tle2orbel [-o OUTPUT] [SOURCE-FILE...]\n"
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
    "                 terminal, or its transcript to standard error)\n"
    "  -h, --help     this text (anywhere before --)\n"
    "  -V, --version  the version (anywhere before --)\n"
    "  --             ends the options: what follows are file names\n"
    "A file whose name starts with \"-\" is converted when it exists, or\n"
    "after --, or as ./-name (so ./--help converts a file named --help).\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file not converted or\n"
    "ORBEL.KEL in use by another run, 2 an unknown option or the fatal\n"
    "report, 128 + n after signal n.\n"
    "See tle2orbel(1).\n";

namespace {

bool isOneOf(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, const std::function<bool(const char*)>& exists) {
  CommandLine line;
  // A question about the program itself, anywhere before "--", is answered
  // whatever else the line holds; the first one asked.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (isOneOf(argv[i], "-o", "--output")) {
      // With "-o -- -h" the "--" is thus the output name and the scan goes on to "-h". When "-o"
      // comes last, i passes argc and the loop ends without reading argv again.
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
    // Only the first "--" is dropped: "-- --" gives one source named "--".
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
      continue;
    }
    if (options && (std::strcmp(argument, "-o") == 0 || std::strcmp(argument, "--output") == 0)) {
      // Checked before argv[++i], which would otherwise be the null pointer at argv[argc].
      if (i + 1 == argc) {
        line.action = CommandLine::Action::unknownOption;
        line.unknownOption = std::string(argument) + " without a file name";
        line.sources.clear();
        return line;
      }
      line.output = argv[++i];
      continue;
    }
    if (options && std::strncmp(argument, "--output=", 9) == 0) {
      // Nine is the length of "--output=", so "--output=a.kel" gives "a.kel". The last output
      // option given wins.
      line.output = argument + 9;
      continue;
    }
    // A lone "-" passes as a source, and exists is asked only about longer arguments that start
    // with "-".
    if (options && argument[0] == '-' && argument[1] != '\0' && !exists(argument)) {
      line.action = CommandLine::Action::unknownOption;
      line.unknownOption = argument;
      line.sources.clear();
      return line;
    }
    line.sources.emplace_back(argument);
  }
  return line;
}

}  // namespace tle
