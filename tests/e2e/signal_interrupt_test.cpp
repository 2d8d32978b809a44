// SIGTERM, SIGHUP and SIGINT sent to the program in the middle of a long
// conversion through a pipe: the run ends with status 128 + the signal, and
// "ORBEL.KEL" holds the blocks written before it, whole, in order, with at
// most the start of one more block after them. The source never ends
// (support/endless_source.h: the same 10,000 sets over and over), so the
// signal always comes in the middle.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/catalogue.h"
#include "support/endless_source.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

constexpr long periodSets = 10000;  // what the endless source repeats

class SignalInterruptTest : public ::testing::TestWithParam<int> {
 protected:
  // The blocks of one period of the source, from a whole run on it.
  static void SetUpTestSuite() {
    TempDir dir;
    dir.write("period.tle", catalogue(periodSets));
    RunSettings settings;
    settings.arguments = {"period.tle"};
    settings.seconds = 300;
    ProgramResult r = runProgram(dir.path().string(), settings);
    ASSERT_EQ(r.status, 0) << r.output;
    period_ = new std::string(readAll(dir.file("ORBEL.KEL")));
  }
  static void TearDownTestSuite() {
    delete period_;
    period_ = nullptr;
  }

  static std::string* period_;
};

std::string* SignalInterruptTest::period_ = nullptr;

TEST_P(SignalInterruptTest, EndsWith128PlusTheSignalKeepingWholeBlocks) {
  const int signal = GetParam();
  ASSERT_NE(period_, nullptr);
  TempDir dir;
  EndlessSource source(dir.file("sat.tle"));
  const std::string kel = dir.file("ORBEL.KEL");

  RunSettings settings;
  settings.arguments = {"sat.tle"};
  settings.seconds = 120;
  settings.watch = [&](pid_t pid) {
    std::error_code ignored;
    std::uintmax_t written = fs::file_size(kel, ignored);
    if (ignored || written < (1u << 20)) return false;  // a few thousand blocks in
    ::kill(pid, signal);
    return true;
  };
  ProgramResult r = runProgram(dir.path().string(), settings);
  source.finish();

  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + signal) << r.output;
  if (r.signalled) {
    EXPECT_EQ(r.signal, signal);
  }
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output.find(shown(message::result)), std::string::npos) << r.output;

  std::string written = readAll(kel);
  ASSERT_GT(written.size(), 0u);
  bool inOrder = true;
  for (std::size_t at = 0; at < written.size(); at += period_->size())
    inOrder = inOrder && written.compare(at, period_->size(), *period_, 0, written.size() - at) == 0;
  EXPECT_TRUE(inOrder) << "not the blocks of the run, in order";
  BlockCount count = countBlocks(written);
  EXPECT_EQ(count.problem, "");
  std::size_t oneBlock = period_->find("\r\n\r\n") + 4;
  EXPECT_LT(static_cast<std::size_t>(count.bytesAfter), oneBlock) << "more than one partial block at the end";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInterruptTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& testCase) {
                           return std::string(testCase.param == SIGTERM  ? "Term"
                                              : testCase.param == SIGHUP ? "Hup"
                                                                         : "Int");
                         });

}  // namespace
}  // namespace tle
