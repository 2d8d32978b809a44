// A fault while the writer thread is writing a hand-over of gathered
// blocks (files/background_writer.h): the fault's last work waits until
// the hand-over is written, then writes the whole blocks gathered since,
// so that ORBEL.KEL holds the first blocks of the conversion, whole and in
// their order. The hand-over is caught half written by a stand-in for
// write() (support/stalled_handover.cpp), which sends the fault itself and
// lets the hand-over go on only once the fault handler waits for it.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "support/catalogue.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle::testing {
namespace {

TEST(WriterHandOverTest, AFaultWhileAHandOverIsWrittenWaitsForItAndKeepsWholeBlocksInOrder) {
  // Enough sets for several gatherings of 384 KiB, so that the first goes
  // to the writer thread while the next is gathered.
  constexpr long sets = 20000;
  TempDir whole, faulted;
  writeCatalogue(whole.file("sets.tle"), sets);
  writeCatalogue(faulted.file("sets.tle"), sets);

  Launch plain;
  ASSERT_EQ(waitStatus(spawnProgram(whole.path().string(), {"sets.tle"}, plain)), 0);
  const std::string expected = readAll(whole.file("ORBEL.KEL"));
  ASSERT_EQ(countBlocks(expected).blocks, sets);

  Launch stalled;
  stalled.environment = {"LD_PRELOAD=" + std::string(TLE_STALLED_HANDOVER), "TLE_STALL_HANDOVER=1",
                         "ASAN_OPTIONS=verify_asan_link_order=0"};
  EXPECT_EQ(waitStatus(spawnProgram(faulted.path().string(), {"sets.tle"}, stalled)), 128 + SIGSEGV);

  std::ifstream report(faulted.file("stalled-handover"));
  std::size_t handOver = 0;
  ASSERT_TRUE(report >> handOver) << "no hand-over was written by the writer thread";
  const std::string kept = readAll(faulted.file("ORBEL.KEL"));
  // The hand-over whole, then whole blocks only: the first blocks of the
  // conversion, in their order.
  EXPECT_GE(kept.size(), handOver);
  EXPECT_EQ(expected.compare(0, kept.size(), kept), 0) << "not the conversion's first blocks";
  const BlockCount count = countBlocks(kept);
  EXPECT_EQ(count.bytesAfter, 0) << count.blocks << " whole blocks";
  EXPECT_EQ(count.problem, "");
}

}  // namespace
}  // namespace tle::testing
