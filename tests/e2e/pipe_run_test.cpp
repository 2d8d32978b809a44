// The built program run as a user runs it through a pipe: typed lines on
// standard input, the screen's transcript on standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// Feeds typed lines or a file name to the built program and checks its exit status, its transcript
// and the files it leaves. The two fixtures are a source and the exact block expected from it, so
// conversions are compared byte for byte. Names given as arguments end the run without a question,
// while typed names lead to the question about another file.
const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");
const std::string workedBlock = readAll(std::string(TLE_FIXTURES) + "/worked-example.kel");

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(PipeRunTest, AMissingTypedNameShowsTheMessageAndTheQuestion) {
  TempDir dir;
  ProgramResult r = runProgram(dir.path(), {}, "missing.tle\nn\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(contains(r.output, banner)) << r.output;
  EXPECT_TRUE(contains(r.output, prompted(message::namePrompt, "missing.tle") + "\n")) << r.output;
  EXPECT_TRUE(contains(r.output, shown(message::notFound))) << r.output;
  EXPECT_TRUE(contains(r.output, prompted(message::otherFile, "n"))) << r.output;
  EXPECT_FALSE(contains(r.output, "\x1b")) << "no escape sequences through a pipe";
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), "");
}

TEST(PipeRunTest, ACommandLineNameWithALeadingBlankConvertsAndEnds) {
  TempDir dir;
  dir.write("SAT.TXT", workedExample);
  // The file on disk has no leading blank, so the run succeeds only if the blank is dropped from
  // the argument.
  ProgramResult r = runProgram(dir.path(), {" SAT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.output, message::running + " 1")) << r.output;
  EXPECT_TRUE(contains(r.output, shown(message::result))) << r.output;
  EXPECT_FALSE(contains(r.output, "Other file")) << r.output;
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), workedBlock);
  EXPECT_EQ(readAll(dir.file("SAT.TXT")), workedExample);
}

TEST(PipeRunTest, TypedNamesAppendToOneOutputEmptiedOncePerRun) {
  TempDir dir;
  dir.write("a.tle", workedExample);
  dir.write("b.tle", workedExample);
  dir.write("ORBEL.KEL", "from an earlier run");
  // The input mixes CR LF line ends, blanks before a name and a capital N, all of which must be
  // accepted for both files to be converted.
  ProgramResult r = runProgram(dir.path(), {}, "a.tle\r\ny\r\n  b.tle\r\nN\r\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), workedBlock + workedBlock);
  EXPECT_EQ(readAll(dir.file("b.tle")), workedExample);
}

TEST(PipeRunTest, AnswersThatRepeatTheQuestion) {
  TempDir dir;
  // Eight lines are typed and six questions expected, so two lines are taken as names and six as
  // answers. If no answer before the final "n" were accepted, the question would appear seven
  // times.
  ProgramResult r = runProgram(dir.path(), {}, "missing\nyes\ny \nq\n\ny,x\nmissing\nn\n");
  EXPECT_EQ(r.status, 1);
  std::size_t questions = 0;
  for (std::size_t at = r.output.find(message::otherFile); at != std::string::npos;
       at = r.output.find(message::otherFile, at + 1))
    ++questions;
  EXPECT_EQ(questions, 6u) << r.output;
}

TEST(PipeRunTest, TheEndOfStandardInputEndsTheRunCleanly) {
  TempDir dir;
  // The input ends in three places: before a name, inside a name that has no line end, and after
  // an answer that repeats the question. The ten-second limit turns a program that keeps asking
  // into a failure.
  for (const char* typed : {"", "missing", "missing\nmaybe\n"}) {
    ProgramResult r = runProgram(dir.path(), {}, typed, 10);
    EXPECT_FALSE(r.timedOut) << typed;
    EXPECT_EQ(r.status, 1) << typed;  // no file converted
  }
}

TEST(PipeRunTest, AFileWithoutSetsEndsWithStatusOne) {
  TempDir dir;
  dir.write("none.tle", "just text\r\n");
  // The status is 1, as for a missing file, so only the two message lines checked below tell the
  // cases apart.
  ProgramResult r = runProgram(dir.path(), {"none.tle"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.output, shown(message::noElements))) << r.output;
  EXPECT_TRUE(contains(r.output, shown(message::noElementsSecond))) << r.output;
  EXPECT_EQ(readAll(dir.file("none.tle")), "just text\r\n");
}

}  // namespace
}  // namespace tle
