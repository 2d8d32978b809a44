// What the arguments of the command line ask for.
#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tle {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, ArgumentsToActionsAndNames) {
  // Files that exist in the folder of every case.
  const std::set<std::string> existing = {"-dash.tle", "-h", "--version"};
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::vector<std::string> sources;  // convert only
    std::string refused;               // unknownOption only
  };
  const Case cases[] = {
      {{}, Action::convert, {}, ""},
      {{"a.tle"}, Action::convert, {"a.tle"}, ""},
      {{"a.tle", "b.tle", "c d.tle"}, Action::convert, {"a.tle", "b.tle", "c d.tle"}, ""},
      {{" lead.tle"}, Action::convert, {" lead.tle"}, ""},  // the driver drops the blanks
      {{""}, Action::convert, {""}, ""},
      {{"a.tle", "", "b.tle"}, Action::convert, {"a.tle", "", "b.tle"}, ""},
      // The questions, anywhere before "--", even where a file of the name
      // exists and whatever else the line holds: the first one asked.
      {{"-h"}, Action::help, {}, ""},
      {{"--help"}, Action::help, {}, ""},
      {{"-V"}, Action::version, {}, ""},
      {{"--version"}, Action::version, {}, ""},
      {{"-h", "a.tle"}, Action::help, {}, ""},
      {{"a.tle", "--help"}, Action::help, {}, ""},
      {{"a.tle", "-V"}, Action::version, {}, ""},
      {{"-x", "b.tle", "--version"}, Action::version, {}, ""},
      {{"-V", "-h"}, Action::version, {}, ""},
      {{"--help", "-V"}, Action::help, {}, ""},
      {{"a.tle", "--", "-h"}, Action::convert, {"a.tle", "-h"}, ""},
      {{"-x"}, Action::unknownOption, {}, "-x"},
      {{"a.tle", "-x", "b.tle"}, Action::unknownOption, {}, "-x"},
      {{"-"}, Action::convert, {"-"}, ""},  // standard input
      {{"--HELP"}, Action::unknownOption, {}, "--HELP"},
      {{"--help "}, Action::unknownOption, {}, "--help "},
      {{"--version=1"}, Action::unknownOption, {}, "--version=1"},
      {{"-dash.tle"}, Action::convert, {"-dash.tle"}, ""},
      // "--" ends the options.
      {{"--", "-h"}, Action::convert, {"-h"}, ""},
      {{"--", "-x", "--"}, Action::convert, {"-x", "--"}, ""},
      {{"a.tle", "--", "-x"}, Action::convert, {"a.tle", "-x"}, ""},
      {{"--"}, Action::convert, {}, ""},
      {{" -x"}, Action::convert, {" -x"}, ""},  // not a dash first
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.arguments) shown += std::string("[") + a + "]";
    SCOPED_TRACE(shown);
    std::vector<const char*> argv = {"tle2orbel"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line = readCommandLine(static_cast<int>(argv.size()), argv.data(),
                                       [&](const char* name) { return existing.count(name) > 0; });
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.sources, c.sources);
    EXPECT_EQ(line.unknownOption, c.refused);
  }
}

TEST(CommandLineTest, TheUsageNamesEveryOption) {
  for (const char* option : {"-h", "--help", "-V", "--version", "--", "SOURCE-FILE..."})
    EXPECT_NE(usageText.find(option), std::string_view::npos) << option;
}

}  // namespace
}  // namespace tle
