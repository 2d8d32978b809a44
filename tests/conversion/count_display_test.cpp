// The count before and after flagged and skipped sets, on the screen model,
// the line display and the transcript: each message shows whole, on a row
// of its own, with the count of the blocks before it in sight, and the
// count at the end is the blocks in ORBEL.KEL (support/count_runs.h).
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "support/count_runs.h"

namespace tle::testing {
namespace {

struct CountCase {
  const char* name;
  std::vector<std::pair<long, SetKind>> runs;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

const CountCase countCases[] = {
    {"NineGoodThenFlagged", {{9, SetKind::good}, {1, SetKind::flagged}}},
    {"TenGoodThenFlagged", {{10, SetKind::good}, {1, SetKind::flagged}}},
    {"NinetyNineGoodThenFlagged", {{99, SetKind::good}, {1, SetKind::flagged}}},
    {"HundredGoodThenFlagged", {{100, SetKind::good}, {1, SetKind::flagged}, {5, SetKind::good}}},
    {"ThousandGoodThenFlagged", {{1000, SetKind::good}, {1, SetKind::flagged}}},
    {"FlaggedFirstThenFortyGood", {{1, SetKind::flagged}, {40, SetKind::good}}},
    {"SkippedFirstThenNineGood", {{1, SetKind::skipped}, {9, SetKind::good}}},
    {"MessagesBackToBackPastTheWindow",
     {{3, SetKind::good}, {15, SetKind::skipped}, {2, SetKind::good}, {15, SetKind::flagged}, {2, SetKind::good}}},
    {"PastTheOneByOneDrawing", {{1500, SetKind::good}, {1, SetKind::skipped}, {3000, SetKind::good}}},
};

class CountDisplayTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountDisplayTest, OnTheScreenModel) { checkModel(countSource(GetParam().runs)); }
TEST_P(CountDisplayTest, OnTheLineDisplay) { checkLineDisplay(countSource(GetParam().runs)); }
TEST_P(CountDisplayTest, InTheTranscript) { checkTranscript(countSource(GetParam().runs)); }

INSTANTIATE_TEST_SUITE_P(Counts, CountDisplayTest, ::testing::ValuesIn(countCases),
                         [](const ::testing::TestParamInfo<CountCase>& row) { return row.param.name; });

}  // namespace
}  // namespace tle::testing
