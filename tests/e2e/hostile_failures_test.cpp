// Failures of the file system while the program runs, each row through
// HostileRunTest (hostile_run.h): an output that cannot take the blocks,
// and a source that changes or fails while it is converted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/hostile_run.h"

namespace tle::testing::hostile {
namespace {

// The output is a full device, a folder, or limited in size.
const std::vector<Row> outputFailures = {
    {"OutputLinkedToAFullDevice",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "sat.tle", workedExample);
       std::error_code failed;
       fs::create_symlink("/dev/full", dir.file("ORBEL.KEL"), failed);
       if (failed || !fs::exists("/dev/full")) s.skip = "no /dev/full here";
       std::string kel = dir.file("ORBEL.KEL"), path = dir.file("sat.tle");
       s.alsoCheck = [kel, path](const ProgramResult&) {
         EXPECT_TRUE(fs::is_symlink(kel));
         EXPECT_EQ(fs::read_symlink(kel), "/dev/full");
         EXPECT_EQ(readAll(path), workedExample);
       };
       return s;
     },
     message::error, 1, Kel::untouched},
    {"FileSizeLimitInsideABlock",
     [](const TempDir& dir) {
       std::string source = catalogue(3);
       Prepared s = onCommandLine(dir, "sat.tle", source);
       std::string blocks = unharmedBlocks(source);
       s.run.fileSizeLimit = (afterBlocks(blocks, 2) + afterBlocks(blocks, 3)) / 2;
       if (source.size() + 2 >= *s.run.fileSizeLimit) s.skip = "the source would not fit under the limit";
       s.before = source;
       return s;
     },
     message::error, 1, Kel::blocks, 2},  // the cut block taken off again
    {"FileSizeLimitAtABlockEndWithTheSignalAtItsDefault",
     [](const TempDir& dir) {
       std::string source = catalogue(3);
       Prepared s = onCommandLine(dir, "sat.tle", source);
       s.run.fileSizeLimit = afterBlocks(unharmedBlocks(source), 2);
       s.run.ignoreFileSizeSignal = false;  // the program must ignore SIGXFSZ itself
       if (source.size() + 2 >= *s.run.fileSizeLimit) s.skip = "the source would not fit under the limit";
       s.before = source;
       return s;
     },
     message::error, 1, Kel::firstBytes, 2},
    {"FileSizeLimitBelowTheSourceLength",
     [](const TempDir& dir) {
       // The source is only read, so a limit below its length limits only
       // the output: the first block does not fit.
       Prepared s = onCommandLine(dir, "sat.tle", workedExample);
       s.run.fileSizeLimit = workedExample.size() - 10;
       s.before = workedExample;
       std::string path = dir.file("sat.tle");
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_EQ(readAll(path), workedExample); };
       return s;
     },
     message::error, 1, Kel::blocks, 0},
    {"OutputIsAFolder",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "sat.tle", workedExample);
       fs::create_directory(dir.file("ORBEL.KEL"));
       std::string kel = dir.file("ORBEL.KEL"), path = dir.file("sat.tle");
       s.alsoCheck = [kel, path](const ProgramResult& r) {
         EXPECT_TRUE(fs::is_directory(kel));
         EXPECT_TRUE(fs::is_empty(kel));
         EXPECT_EQ(readAll(path), workedExample) << "the source is never checked";
         EXPECT_FALSE(contains(r.output, "Running...")) << r.output;
       };
       return s;
     },
     message::error, 1, Kel::untouched},
    {"OutputIsAFolderWithoutAName",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("ORBEL.KEL"));
       Prepared s = runWith({}, "sat.tle\nn\n");
       s.alsoCheck = [](const ProgramResult& r) {
         EXPECT_FALSE(contains(r.output, "Name of the 2 line element file")) << r.output;
       };
       return s;
     },
     message::error, 1, Kel::untouched},
};

// The source is cut, removed or damaged after the run has begun.
const std::vector<Row> sourceChangedWhileConverted = {
    {"SourceCutShortWhileConverted",
     [](const TempDir& dir) {
       // The program is stopped once it has written its first block; the
       // source is cut inside line 1 of set 30000, far ahead of where it
       // reads; then it goes on and meets the end inside that line.
       Prepared s = onCommandLine(dir, "sat.tle", catalogue(40000));
       s.run.seconds = 120;
       s.before = catalogue(30000);
       std::string path = dir.file("sat.tle"), kel = dir.file("ORBEL.KEL");
       const auto cut = static_cast<off_t>(s.before.size() + 30);
       auto writtenWhenStopped = std::make_shared<std::uintmax_t>(0);
       s.run.watch = onceWriting(dir, [=](pid_t pid) {
         if (!stopProgram(pid)) return;
         *writtenWhenStopped = fs::file_size(kel);
         EXPECT_EQ(::truncate(path.c_str(), cut), 0);
         ::kill(pid, SIGCONT);
       });
       std::string blocks = unharmedBlocks(s.before);
       s.alsoCheck = [=](const ProgramResult&) {
         EXPECT_GT(*writtenWhenStopped, 0u);
         EXPECT_LT(*writtenWhenStopped, blocks.size()) << "the program was past the cut when it was stopped";
       };
       return s;
     },
     message::error, 1, Kel::blocks, 30000},
    {"SourceRemovedWhileConverted",
     [](const TempDir& dir) {
       // An open file that is removed stays readable to its end.
       Prepared s = onCommandLine(dir, "sat.tle", catalogue(40000));
       s.run.seconds = 120;
       s.before = catalogue(40000);
       std::string path = dir.file("sat.tle");
       s.run.watch = onceWriting(dir, [path](pid_t) { EXPECT_TRUE(fs::remove(path)); });
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_FALSE(fs::exists(path)); };
       return s;
     },
     message::result, 0, Kel::blocks, 40000},
    {"FailureInTheSecondTypedFileKeepsTheFirst",
     [](const TempDir& dir) {
       dir.write("a.tle", workedExample);
       dir.write("b.tle", catalogue(2) + "\"SAT unclosed\r\n" + exampleLine1 + "\r\n");
       Prepared s = runWith({}, "a.tle\ny\nb.tle\nn\n");
       s.before = workedExample + catalogue(2);
       s.alsoCheck = [](const ProgramResult& r) {
         // The quote left open takes the rest of the file into its field.
         EXPECT_TRUE(contains(r.output, "\n" + shown(message::error) + "\n  b.tle: line 9: cut short\n" +
                                            prompted(message::otherFile, "n") + "\n"))
             << r.output;
       };
       return s;
     },
     message::error, 1, Kel::blocks, 3},
};

INSTANTIATE_TEST_SUITE_P(OutputFailures, HostileRunTest, ::testing::ValuesIn(outputFailures), rowLabel);
INSTANTIATE_TEST_SUITE_P(SourceChangedWhileConverted, HostileRunTest, ::testing::ValuesIn(sourceChangedWhileConverted),
                         rowLabel);

}  // namespace
}  // namespace tle::testing::hostile
