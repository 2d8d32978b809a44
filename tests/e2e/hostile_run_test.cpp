// The check every row of the hostile tables goes through (the tables:
// hostile_run.h).
#include "e2e/hostile_run.h"

#include <gtest/gtest.h>

#include <string>

namespace tle::testing::hostile {
namespace {

// The transcript row of a message: its trailing blanks are not written.
bool showsMessage(const std::string& transcript, const std::string& message) {
  return contains(transcript, "\n" + shown(message) + "\n");
}

// A description of the first byte of the transcript that a terminal would
// take as a control byte, or the empty string.
std::string firstControlByte(const std::string& transcript) {
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(transcript[i]);
    if ((b < 32 && b != '\n') || b == 127) return "byte " + std::to_string(b) + " at offset " + std::to_string(i);
  }
  return "";
}

::testing::AssertionResult sameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, expected " << expected.size()
                                       << "; first difference at offset " << at << ": got \"" << got.substr(at, 40)
                                       << "\", expected \"" << expected.substr(at, 40) << "\"";
}

void expectKel(const Row& row, const Prepared& setup, const std::string& kel) {
  switch (row.kel) {
    case Kel::none:
      EXPECT_FALSE(fs::exists(fs::symlink_status(kel))) << "an empty ORBEL.KEL left behind";
      break;
    case Kel::blocks: {
      std::string written = readAll(kel);
      BlockCount count = countBlocks(written);
      EXPECT_EQ(count.blocks, row.blocks);
      EXPECT_EQ(count.bytesAfter, 0);
      EXPECT_EQ(count.problem, "");
      if (!setup.before.empty()) {
        // The first `blocks` blocks of an unharmed run, whole: nothing of a
        // block cut by the failure is left.
        const std::string unharmed = unharmedBlocks(setup.before);
        EXPECT_TRUE(sameBytes(written, unharmed.substr(0, afterBlocks(unharmed, row.blocks))));
      }
      break;
    }
    case Kel::firstBytes: {
      std::string written = readAll(kel);
      std::string blocks = unharmedBlocks(setup.before);
      EXPECT_TRUE(sameBytes(written, blocks.substr(0, *setup.run.fileSizeLimit)));
      BlockCount count = countBlocks(written);
      EXPECT_EQ(count.blocks, row.blocks);
      EXPECT_EQ(count.problem, "");
      break;
    }
    case Kel::untouched:
      break;
  }
}

}  // namespace

TEST_P(HostileRunTest, EndsWithItsOwnMessageAndKeepsWhatWasWritten) {
  const Row& row = GetParam();
  TempDir dir;
  Prepared setup = row.prepare(dir);
  if (!setup.skip.empty()) GTEST_SKIP() << setup.skip;
  ProgramResult r = runProgram(dir.path().string(), setup.run);

  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.signalled) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, row.status) << r.output;
  EXPECT_TRUE(errorsFitStatus(r.errors, r.status)) << r.errors;
  EXPECT_EQ(firstControlByte(r.output), "");
  EXPECT_TRUE(showsMessage(r.output, row.message)) << r.output;
  if (row.message == message::noElements) {
    EXPECT_TRUE(showsMessage(r.output, message::noElementsSecond)) << r.output;
  }
  if (row.status == 0) {
    EXPECT_FALSE(showsMessage(r.output, message::error)) << r.output;
  }
  expectKel(row, setup, dir.file("ORBEL.KEL"));
  if (setup.alsoCheck) setup.alsoCheck(r);
}

}  // namespace tle::testing::hostile
