// "--help" and "--version" as the whole command tail answer on standard
// output and touch no file; every other tail is a source name.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::set<std::string> namesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  return names;
}

TEST(OptionsTest, HelpAndVersionAnswerAndTouchNoFile) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    // A file of the option's own name and an earlier output: neither is
    // converted, emptied or grown.
    dir.write(option, workedExample);
    dir.write("ORBEL.KEL", "from an earlier run");
    ProgramResult r = runProgram(dir.path(), {option}, "typed.tle\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(contains(r.output, "\x1b")) << "no screen drawn";
    EXPECT_FALSE(contains(r.output, "Name of the 2 line element file")) << r.output;
    EXPECT_EQ(readAll(dir.file(option)), workedExample);
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), "from an earlier run");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{option, "ORBEL.KEL"}));
  }
}

TEST(OptionsTest, HelpShowsTheUsageAndVersionTheBannerVersionAndTheBuild) {
  TempDir dir;
  ProgramResult help = runProgram(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.output, "Usage: tle2orbel [SOURCE-FILE]\n")) << help.output;
  EXPECT_TRUE(contains(help.output, "./--help")) << help.output;

  ProgramResult version = runProgram(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_search(version.output, std::regex("^tle2orbel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.output;
  EXPECT_TRUE(contains(version.output, "v2.0e")) << version.output;
  EXPECT_TRUE(namesIn(dir).empty()) << "no ORBEL.KEL is created";
}

TEST(OptionsTest, AFileNamedLikeAnOptionIsConvertedThroughItsPath) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    dir.write(option, workedExample);
    ProgramResult r = runProgram(dir.path(), {"./" + option});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, banner)) << r.output;
    EXPECT_TRUE(contains(r.output, shown(message::result))) << r.output;
    EXPECT_EQ(readAll(dir.file(option)), workedExample + "\r\n");
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")).rfind("Satellite: ISS (ZARYA)\r\nCatalog number: 25544\r\n", 0), 0u);
  }
}

// Tails that only look like an option are source names: with no such file
// the run shows the banner, reports the missing file and ends with status 1,
// having emptied ORBEL.KEL as every run does.
TEST(OptionsTest, EveryOtherTailIsASourceName) {
  const std::vector<std::vector<std::string>> tails = {
      {"--help", "--version"}, {"--help", ""}, {"--version", "sat.tle"}, {" --help"}, {"--help "}, {"--HELP"}, {"-h"},
      {"--version=1"},
  };
  for (const std::vector<std::string>& tail : tails) {
    std::string traced;
    for (const std::string& a : tail) traced += "[" + a + "]";
    SCOPED_TRACE(traced);
    TempDir dir;
    ProgramResult r = runProgram(dir.path(), tail);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, banner)) << r.output;
    EXPECT_TRUE(contains(r.output, shown(message::notFound))) << r.output;
    EXPECT_FALSE(contains(r.output, "Usage:")) << r.output;
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"ORBEL.KEL"});
  }
}

TEST(OptionsTest, ATypedOptionIsAFileName) {
  TempDir dir;
  dir.write("--help", workedExample);
  ProgramResult r = runProgram(dir.path(), {}, "--help\nn\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Usage:")) << r.output;
  EXPECT_EQ(readAll(dir.file("--help")), workedExample + "\r\n");
}

}  // namespace
}  // namespace tle
