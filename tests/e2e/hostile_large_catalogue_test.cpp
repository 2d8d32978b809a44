// A catalogue of a million sets converts completely, in memory that does
// not grow with the file: the peak resident memory of the run stays within
// 10% of the peak for 10,000 sets. The peak is the kernel's for the
// finished process of the program alone (RunSettings::programPeakOnly),
// never a sample taken while it runs.
//
// Under a sanitizer the program runs several times slower and its memory
// holds the sanitizer's own bookkeeping, which grows with the work done: the
// catalogue is then cut to 100,000 sets and the memory is not compared. The
// environment variable TLE_SANITIZED does the same for a sanitizer that this
// test file cannot see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TLE_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TLE_TEST_SANITIZED 1
#endif

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

bool sanitized() {
#ifdef TLE_TEST_SANITIZED
  return true;
#else
  return std::getenv("TLE_SANITIZED") != nullptr;
#endif
}

struct CatalogueRun {
  ProgramResult result;
  BlockCount blocks;
};

CatalogueRun convertCatalogue(const TempDir& dir, long sets) {
  const std::string source = dir.file("catalogue.tle");
  writeCatalogue(source, sets);
  RunSettings settings;
  settings.arguments = {"catalogue.tle"};
  settings.seconds = 300;
  settings.programPeakOnly = true;
  CatalogueRun run{runProgram(dir.path().string(), settings), countBlocksInFile(dir.file("ORBEL.KEL"))};
  fs::remove(source);
  fs::remove(dir.file("ORBEL.KEL"));
  return run;
}

TEST(LargeCatalogueTest, AMillionSetsConvertCompletelyInMemoryThatDoesNotGrow) {
  const long large = sanitized() ? 100000 : 1000000;
  TempDir dir;
  CatalogueRun small = convertCatalogue(dir, 10000);
  ASSERT_FALSE(small.result.timedOut);
  ASSERT_EQ(small.result.status, 0) << small.result.output;
  EXPECT_EQ(small.blocks.blocks, 10000);

  CatalogueRun big = convertCatalogue(dir, large);
  ASSERT_FALSE(big.result.timedOut);
  EXPECT_EQ(big.result.status, 0) << big.result.output;
  EXPECT_EQ(big.result.errors, "");
  EXPECT_NE(big.result.output.find(message::running + " " + std::to_string(large) + "\n"), std::string::npos)
      << big.result.output;
  EXPECT_EQ(big.blocks.blocks, large);
  EXPECT_EQ(big.blocks.bytesAfter, 0);
  EXPECT_EQ(big.blocks.problem, "");

  std::cout << "peak resident memory (ru_maxrss), 10000 sets: " << small.result.peakKilobytes << " kB; " << large
            << " sets: " << big.result.peakKilobytes << " kB\n";
  if (sanitized()) return;
  ASSERT_GT(small.result.peakKilobytes, 0);
  // Flat: a hundred times the sets in at most 1 MB more. The peak of one
  // size moves by some 200 kB from run to run (where the loader and the
  // C library place their pages); a memory that grew with the sets would
  // take hundreds of megabytes.
  EXPECT_LE(big.result.peakKilobytes, small.result.peakKilobytes + 1024);
}

}  // namespace
}  // namespace tle
