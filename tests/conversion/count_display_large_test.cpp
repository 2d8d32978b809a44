// A catalogue of 200,000 sets with damaged ones spread through it: the
// running line scrolls out of the window again and again, and the count in
// sight still equals the blocks written at every message and at the end, in
// the three displays (support/count_runs.h).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/count_runs.h"

namespace tle::testing {
namespace {

const CountSource& spreadCatalogue() {
  static const CountSource source = [] {
    std::vector<std::pair<long, SetKind>> runs;
    long sets = 0;
    for (int i = 0; sets < 200000; ++i) {
      const long good = 1000 + (i * 397) % 3000;
      runs.push_back({good, SetKind::good});
      runs.push_back({1, i % 3 == 0 ? SetKind::skipped : SetKind::flagged});
      sets += good + 1;
    }
    return countSource(runs);
  }();
  return source;
}

TEST(CountDisplayLargeTest, TwoHundredThousandSetsOnTheScreenModel) { checkModel(spreadCatalogue()); }
TEST(CountDisplayLargeTest, TwoHundredThousandSetsOnTheLineDisplay) { checkLineDisplay(spreadCatalogue()); }
TEST(CountDisplayLargeTest, TwoHundredThousandSetsInTheTranscript) { checkTranscript(spreadCatalogue()); }

}  // namespace
}  // namespace tle::testing
