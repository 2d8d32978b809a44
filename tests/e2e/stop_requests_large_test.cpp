// `tle2orbel big.tle > log`, a million sets, stopped by one SIGTERM at a
// random moment, a hundred times: every log ends with the " Stopped: "
// row, whose count is the whole blocks in ORBEL.KEL, and the status is
// 143. The moments: as soon as the program can hear a request at all (its
// handler of SIGTERM is in place), or once ORBEL.KEL has reached a random
// share of its final size. Standard output is a regular file, as a shell's
// "> log" makes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "support/catalogue.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle::testing {
namespace {

namespace fs = std::filesystem;

// The process has a handler of `signal` in place (SigCgt of its status).
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code failed;
  const std::uintmax_t size = fs::file_size(path, failed);
  return failed ? 0 : size;
}

TEST(StopRequestLargeTest, AHundredSigtermsAtRandomMomentsAllEndTheLogWithTheStoppedRow) {
  TempDir dir;
  writeCatalogue(dir.file("big.tle"), 1000000);
  const std::string kel = dir.file("ORBEL.KEL");
  const std::string log = dir.file("log");
  // The size ORBEL.KEL grows to, from a run that is not stopped.
  {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Launch launch;
    launch.output = out;
    const pid_t pid = spawnProgram(dir.path().string(), {"big.tle"}, launch);
    ::close(out);
    ASSERT_EQ(waitStatus(pid, 120), 0);
  }
  const std::uintmax_t finalSize = sizeOf(kel);
  ASSERT_GT(finalSize, 0u);

  std::mt19937_64 random(std::random_device{}());
  int endedWithTheRow = 0;
  constexpr int runs = 100;
  for (int run = 0; run < runs; ++run) {
    fs::remove(kel);
    const bool atOnce = random() % 5 == 0;
    // Well before the end, so that the run is still converting.
    const std::uintmax_t reach = 1 + random() % (finalSize * 9 / 10);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    Launch launch;
    launch.output = out;
    const pid_t pid = spawnProgram(dir.path().string(), {"big.tle"}, launch);
    ::close(out);
    ASSERT_GT(pid, 0);
    for (;;) {
      if (!stillRunning(pid)) break;
      if (atOnce ? catches(pid, SIGTERM) : sizeOf(kel) >= reach) break;
      std::this_thread::yield();
    }
    ::kill(pid, SIGTERM);
    const int status = waitStatus(pid, 60);
    const std::string transcript = readAll(log);
    SCOPED_TRACE("run " + std::to_string(run) +
                 (atOnce ? ", signalled at once" : ", signalled at " + std::to_string(reach) + " bytes"));
    EXPECT_EQ(status, 128 + SIGTERM);
    std::smatch found;
    const bool row = std::regex_search(transcript, found, std::regex("\n Stopped: ([^\n]*)\n$"));
    EXPECT_TRUE(row) << "the log: \"" << transcript << "\"";
    if (!row) continue;
    ++endedWithTheRow;
    const std::string words = found[1];
    std::smatch counted;
    if (std::regex_match(words, counted, std::regex("([0-9,]+) blocks? in ORBEL\\.KEL *"))) {
      std::string digits = counted[1];
      std::erase(digits, ',');
      const BlockCount blocks = countBlocksInFile(kel);
      EXPECT_EQ(blocks.problem, "");
      EXPECT_EQ(blocks.bytesAfter, 0);
      EXPECT_EQ(blocks.blocks, std::stol(digits));
    } else {
      // Stopped before the output was touched: it says so.
      EXPECT_TRUE(atOnce) << words;
    }
  }
  std::cout << endedWithTheRow << " of " << runs << " logs end with the \" Stopped: \" row\n";
  EXPECT_EQ(endedWithTheRow, runs);
}

}  // namespace
}  // namespace tle::testing
