// The built program, which gathers many blocks per write, run through a
// pipe under a file-size limit, against the same run inside the test
// process with one write request per block (support/driver_run.h): the
// same ORBEL.KEL byte for byte, the same transcript, the same status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/driver_run.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// Runs the program on `source` under `limit` and compares it with a run
// writing a block per request; false after a difference.
bool sameAsAWritePerBlock(const std::string& source, rlim_t limit) {
  TempDir reference;
  DriverRun run{"sat.tle", source};
  run.fileSizeLimit = limit;
  const DriverOutcome once = run.in(reference.path());

  TempDir dir;
  dir.write("sat.tle", source);
  RunSettings settings;
  settings.arguments = {"sat.tle"};
  settings.fileSizeLimit = limit;
  settings.seconds = 120;
  const ProgramResult r = runProgram(dir.path().string(), settings);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, once.status) << "limit " << limit;
  EXPECT_EQ(r.output, once.transcript) << "limit " << limit;
  const std::string kel = readAll(dir.file("ORBEL.KEL"));
  EXPECT_TRUE(kel == once.kel) << "limit " << limit << ": " << kel.size() << " bytes against " << once.kel.size();
  return !::testing::Test::HasFailure();
}

// Every byte of the small run is compared in the test process
// (conversion/write_failure_test.cpp); here the program itself, at every
// block's end and the bytes beside it, and at every 13th byte between.
TEST(GatheredOutputTest, FileSizeLimitsAllOverASmallRunShowWhatAWritePerBlockShows) {
  const std::string source = setsWithLateMessages();
  TempDir whole;
  const std::string all = DriverRun{"sat.tle", source}.in(whole.path()).kel;
  std::vector<rlim_t> limits;
  for (rlim_t limit = source.size() + 2; limit <= all.size(); limit += 13) limits.push_back(limit);
  for (std::size_t end = all.find("\r\n\r\n"); end != std::string::npos; end = all.find("\r\n\r\n", end + 4)) {
    for (std::size_t limit : {end + 3, end + 4, end + 5})
      if (limit > source.size() + 2 && limit <= all.size()) limits.push_back(limit);
  }
  for (rlim_t limit : limits) {
    if (!sameAsAWritePerBlock(source, limit)) break;
  }
}

// 6,000 sets fill several gathered writes; the limits (past the source's
// own length) fall in the third and the last of them, on a block's end,
// inside a block, and on the end of a gathered write itself (the third's).
TEST(GatheredOutputTest, LimitsAcrossSeveralGatheredWritesShowWhatAWritePerBlockShows) {
  std::string source = catalogue(6000);
  source.insert(source.find("SAT 0002500"), threeLines("FLAGGED", exampleLine1.substr(0, 68) + "7", exampleLine2));
  TempDir whole;
  const std::string all = DriverRun{"sat.tle", source}.in(whole.path()).kel;
  const std::size_t block = all.find("\r\n\r\n") + 4;
  ASSERT_GT(all.size(), 4 * FileTable::manyBlocks);
  const std::size_t third = 2 * FileTable::manyBlocks + FileTable::manyBlocks / 2;
  const std::size_t perWrite = (FileTable::manyBlocks + block - 1) / block;  // the blocks are all one length
  const std::size_t thirdEnd = 3 * perWrite * block;
  ASSERT_GT(third - third % block, source.size() + 2);
  for (std::size_t limit : {third - third % block, third - third % block + 100, thirdEnd, thirdEnd + 1,
                            all.size() - block - 7, all.size() - 1}) {
    if (!sameAsAWritePerBlock(source, limit)) break;
  }
}

}  // namespace
}  // namespace tle
