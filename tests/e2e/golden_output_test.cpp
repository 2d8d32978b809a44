// Every fixture source converts to the very bytes it converted to before
// the conversion was made faster (tests/fixtures/golden/, written by the
// piece-by-piece converter): the speed work changes no byte of any block.
#include <gtest/gtest.h>

#include <string>

#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

class GoldenOutputTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenOutputTest, SameBytesAsBefore) {
  const std::string fixtures = TLE_FIXTURES;
  const std::string name = GetParam();
  const std::string sourcePath = name == "catalogue-sample" || name == "worked-example"
                                     ? fixtures + "/" + name + ".tle"
                                     : fixtures + "/sets/" + name + ".tle";
  TempDir dir;
  dir.write("src.tle", readAll(sourcePath));
  ProgramResult r = runProgram(dir.path(), {"src.tle"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), readAll(fixtures + "/golden/" + name + ".kel")) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenOutputTest,
                         ::testing::Values("catalogue-sample", "worked-example", "alpha5", "bare-two-line", "damaged",
                                           "decay-overflow", "edges", "end-mark-after-line", "end-mark-in-line",
                                           "ends-with-crlf", "lf-only", "names"),
                         [](const ::testing::TestParamInfo<std::string>& testCase) {
                           std::string id = testCase.param;
                           for (char& c : id)
                             if (c == '-') c = '_';
                           return id;
                         });

}  // namespace
}  // namespace tle
