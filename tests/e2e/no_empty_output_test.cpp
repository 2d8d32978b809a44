// A run that converts nothing leaves no empty output behind: the file it
// made for its blocks (ORBEL.KEL, or the -o file) is gone again, and one
// that was there before it is kept byte for byte, unless a source was
// opened for reading (then it was emptied for that source's blocks, as
// every run empties it once).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");
const std::string workedBlock = readAll(std::string(TLE_FIXTURES) + "/worked-example.kel");
const std::string earlier = "blocks of an earlier run\r\n";

struct OutputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string typed;
  std::string output;                 // the file the blocks go to
  std::optional<std::string> before;  // its bytes before the run; none: not there
  std::optional<std::string> after;   // and after it
  int status;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class NoEmptyOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(NoEmptyOutputTest, TheOutputIsGoneOrAsItWas) {
  const OutputCase& c = GetParam();
  TempDir dir;
  dir.write("a.tle", workedExample);
  dir.write("junk.tle", "no element sets in here\r\n");
  if (c.before) dir.write(c.output, *c.before);
  ProgramResult r = runProgram(dir.path().string(), c.arguments, c.typed);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, c.status) << r.output << r.errors;
  const std::filesystem::path output = dir.file(c.output);
  if (c.after) {
    ASSERT_TRUE(std::filesystem::is_regular_file(output)) << r.output;
    EXPECT_EQ(readAll(output.string()), *c.after);
  } else {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(output)))
        << "an output left behind of " << std::filesystem::file_size(output) << " bytes\n"
        << r.output;
  }
  if (c.output != "ORBEL.KEL") {
    EXPECT_FALSE(std::filesystem::exists(dir.file("ORBEL.KEL")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoEmptyOutputTest,
    ::testing::Values(
        // Nothing converted, no output before: none after.
        OutputCase{"MissingSourceInAnEmptyFolder", {"nosuch.tle"}, "", "ORBEL.KEL", std::nullopt, std::nullopt, 1},
        OutputCase{"MissingSourceWithAnOutputName",
                   {"-o", "out.kel", "nosuch.tle"},
                   "",
                   "out.kel",
                   std::nullopt,
                   std::nullopt,
                   1},
        OutputCase{"SourceWithoutSets", {"junk.tle"}, "", "ORBEL.KEL", std::nullopt, std::nullopt, 1},
        OutputCase{"SourceWithoutSetsWithAnOutputName",
                   {"-ojunk.kel", "junk.tle"},
                   "",
                   "junk.kel",
                   std::nullopt,
                   std::nullopt,
                   1},
        OutputCase{"InputEndedAtTheFirstPrompt", {}, "", "ORBEL.KEL", std::nullopt, std::nullopt, 1},
        OutputCase{"TypedMissingNameThenNo", {}, "nosuch.tle\nn\n", "ORBEL.KEL", std::nullopt, std::nullopt, 1},
        OutputCase{"SeveralMissingSources", {"nosuch.tle", "gone.tle"}, "", "ORBEL.KEL", std::nullopt, std::nullopt, 1},
        // Nothing converted, an output before: kept byte for byte while no
        // source was opened.
        OutputCase{"MissingSourceKeepsAnEarlierOutput", {"nosuch.tle"}, "", "ORBEL.KEL", earlier, earlier, 1},
        OutputCase{"MissingSourceKeepsAnEarlierNamedOutput",
                   {"--output=out.kel", "nosuch.tle"},
                   "",
                   "out.kel",
                   earlier,
                   earlier,
                   1},
        OutputCase{"MissingSourceKeepsAnEarlierEmptyOutput", {"nosuch.tle"}, "", "ORBEL.KEL", "", "", 1},
        OutputCase{"InputEndedKeepsAnEarlierOutput", {}, "", "ORBEL.KEL", earlier, earlier, 1},
        // A source opened empties the earlier output once, as every run
        // does before its first block.
        OutputCase{"SourceWithoutSetsEmptiesAnEarlierOutput", {"junk.tle"}, "", "ORBEL.KEL", earlier, "", 1},
        // Blocks converted: the output stays, made or not.
        OutputCase{"ConvertedIntoANewOutput", {"a.tle"}, "", "ORBEL.KEL", std::nullopt, workedBlock, 0},
        OutputCase{
            "ConvertedAfterAMissingOne", {}, "nosuch.tle\ny\na.tle\nn\n", "ORBEL.KEL", std::nullopt, workedBlock, 1},
        OutputCase{"ConvertedOverAnEarlierOutput", {"-o", "out.kel", "a.tle"}, "", "out.kel", earlier, workedBlock, 0}),
    [](const ::testing::TestParamInfo<OutputCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tle
