// Blocks written many at a time leave what writing one block per request
// leaves, whatever ends the run: ORBEL.KEL byte for byte, the transcript
// and the final screen (the count, the messages, " Error ", the colours)
// and the exit status. Each case runs the whole program in this process
// both ways (support/driver_run.h) and compares.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files/file_table.h"
#include "support/catalogue.h"
#include "support/driver_run.h"
#include "support/element_sets.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

// The offset right after the first `count` blocks.
std::size_t afterBlocks(const std::string& blocks, int count) {
  std::size_t at = 0;
  for (int line = 0; line < 14 * count; ++line) at = blocks.find("\r\n", at) + 2;
  return at;
}

// The limits the gathering runs are compared at: a block per request, a
// few blocks per request (a request ends inside the run, also where a
// failure cuts it), and the program's own.
const std::vector<std::size_t> gatherLimits = {700, FileTable::manyBlocks};

// Runs `run` one block per request, then with each gathering limit, and
// expects the same outcome; returns the reference outcome.
DriverOutcome expectSameBothWays(const fs::path& folder, DriverRun run, const std::string& label) {
  run.gatherLimit = 0;
  const DriverOutcome once = run.in(folder);
  for (std::size_t limit : gatherLimits) {
    run.gatherLimit = limit;
    const DriverOutcome gathered = run.in(folder);
    EXPECT_EQ(gathered.status, once.status) << label << ", gathering " << limit;
    EXPECT_TRUE(gathered.kel == once.kel)
        << label << ", gathering " << limit << ": " << gathered.kel.size() << " bytes against " << once.kel.size();
    EXPECT_EQ(gathered.transcript, once.transcript) << label << ", gathering " << limit;
    EXPECT_TRUE(gathered.screen == once.screen) << label << ", gathering " << limit << "\n" << gathered.screen;
  }
  return once;
}

// Limits from nothing to the whole output: every byte within two of the
// end of a block, and every 37th byte between: ORBEL.KEL holds the whole
// blocks under the limit, never a part of the block the limit cut, however
// the blocks were gathered.
TEST(GatheredWritesTest, AFileSizeLimitAroundEveryBlockEndLeavesWholeBlocksBothWays) {
  TempDir dir;
  DriverRun run{"sat.tle", setsWithLateMessages()};
  const std::string whole = run.in(dir.path()).kel;
  ASSERT_EQ(countBlocks(whole).blocks, 6);
  std::set<rlim_t> limits;
  for (rlim_t limit = 0; limit <= whole.size() + 1; limit += 37) limits.insert(limit);
  for (int block = 0; block <= 6; ++block) {
    const rlim_t end = afterBlocks(whole, block);
    for (rlim_t limit = end < 2 ? 0 : end - 2; limit <= end + 2; ++limit) limits.insert(limit);
  }
  for (rlim_t limit : limits) {
    run.fileSizeLimit = limit;
    const DriverOutcome once = expectSameBothWays(dir.path(), run, "limit " + std::to_string(limit));
    EXPECT_EQ(once.status, limit < whole.size() ? exitStatus::failed : exitStatus::converted) << limit;
    int blocks = 0;
    while (blocks < 6 && afterBlocks(whole, blocks + 1) <= limit) ++blocks;
    EXPECT_TRUE(once.kel == whole.substr(0, afterBlocks(whole, blocks))) << "not whole blocks at the limit " << limit;
    if (::testing::Test::HasFailure()) break;  // one limit's report is enough
  }
}

TEST(GatheredWritesTest, AFullDeviceAsTheOutputFailsTheFirstBlockBothWays) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir dir;
  fs::create_symlink("/dev/full", dir.file("ORBEL.KEL"));
  DriverRun run{"sat.tle", setsWithLateMessages()};
  run.keepOutput = true;
  const DriverOutcome once = expectSameBothWays(dir.path(), run, "/dev/full");
  EXPECT_EQ(once.status, exitStatus::failed);
  // The first block fails: the count still shows 0, the flagged set's
  // message (shown before its block) never comes, then " Error ".
  EXPECT_NE(once.transcript.find(" Running...  Number of satellites:  0\n Error\n"), std::string::npos)
      << once.transcript;
  EXPECT_TRUE(fs::is_symlink(dir.file("ORBEL.KEL")));
}

// Other ways for a run to end, all compared both ways without a limit.
TEST(GatheredWritesTest, EveryOtherEndingLeavesWhatAWritePerBlockLeaves) {
  struct Case {
    const char* label;
    DriverRun run;
  };
  const std::string sets = catalogue(30);
  const std::vector<Case> cases = {
      {"the whole small run", {"sat.tle", setsWithLateMessages()}},
      {"an end mark inside the last line", {"sat.tle", sets + "LAST\r\n" + exampleLine1.substr(0, 30) + "\x1a"}},
      {"an unclosed quote after the sets", {"sat.tle", sets + "\"SAT unclosed\r\n" + exampleLine1 + "\r\n"}},
      {"no sets at all", {"sat.tle", "nothing here\r\n"}},
      {"the same file typed twice", {"a.tle", setsWithLateMessages(), "a.tle\ry\ra.tle\rn\r"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    expectSameBothWays(dir.path(), c.run, c.label);
  }
}

// A tmpfs of 64 KiB, mounted for the test (root only), filled up to
// different points before the run, so that ORBEL.KEL meets a full disk
// (ENOSPC) at page boundaries inside the run.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(mountPoint_.file("disk"));
    if (::mount("tmpfs", mountPoint_.file("disk").c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); the test needs root";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mountPoint_.file("disk").c_str(), MNT_DETACH);
  }

  TempDir mountPoint_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, AFullDiskLeavesWhatAWritePerBlockLeaves) {
  const fs::path disk = mountPoint_.file("disk");
  std::string source = catalogue(60);
  source.insert(source.find("SAT 0000021"), threeLines("FLAGGED", exampleLine1.substr(0, 68) + "7", exampleLine2));
  DriverRun run{"sat.tle", source};
  TempDir unlimited;
  const std::string whole = run.in(unlimited.path()).kel;
  ASSERT_GT(whole.size(), 5u * 4096u);

  int cut = 0;
  for (int fillerPages = 14; fillerPages >= 8; --fillerPages) {
    for (const auto& entry : fs::directory_iterator(disk)) fs::remove(entry.path());
    std::ofstream(disk / "filler", std::ios::binary) << std::string(static_cast<std::size_t>(fillerPages) * 4096, 'x');
    const DriverOutcome once = expectSameBothWays(disk, run, std::to_string(fillerPages) + " pages of filler");
    EXPECT_TRUE(once.kel == whole.substr(0, once.kel.size())) << "not a prefix of the whole output";
    EXPECT_EQ(countBlocks(once.kel).bytesAfter, 0) << "a block cut by the full disk was left";
    cut += once.status == exitStatus::failed && !once.kel.empty() && once.kel.size() < whole.size();
  }
  EXPECT_GT(cut, 0) << "no run met the full disk inside the output";
}

}  // namespace
}  // namespace tle
