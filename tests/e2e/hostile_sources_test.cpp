// Source names that point at something other than a plain file of sets,
// each row through HostileRunTest (hostile_run.h): folders, FIFOs, devices
// and their old names, links, missing folders and the output itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/hostile_run.h"
#include "support/fifo_writer.h"

namespace tle::testing::hostile {
namespace {

const std::vector<Row> oddSources = {
    {"OutputNamedAsTheSecondSource",
     [](const TempDir& dir) {
       // Reading "ORBEL.KEL" while appending to it would read its own
       // blocks: it is refused, and the first file's blocks stay.
       dir.write("a.tle", workedExample);
       Prepared s = runWith({}, "a.tle\ny\nORBEL.KEL\nn\n");
       std::string kel = dir.file("ORBEL.KEL");
       s.alsoCheck = [kel](const ProgramResult&) { EXPECT_EQ(readAll(kel), unharmedBlocks(workedExample)); };
       return s;
     },
     message::sourceIsOutput, 1, Kel::untouched},
    {"SourceIsAFolder",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("folder"));
       return runWith({"folder"});
     },
     message::notFound, 1, Kel::none},
    {"SourceIsAFifoWithASlowWriter",
     [](const TempDir& dir) {
       // The program waits for the writer as any reader of a named pipe
       // does, and reads what it writes, a piece at a time, to its end.
       std::string path = dir.file("fifo");
       Prepared s = runWith({"fifo"}, "", 30);
       s.before = workedExample;
       if (::mkfifo(path.c_str(), 0666) != 0) s.skip = "no FIFO here";
       s.run.watch = slowFifoWriter(path, workedExample, 7);
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_TRUE(fs::is_fifo(path)); };
       return s;
     },
     message::result, 0, Kel::blocks, 1},
    {"SourceIsDevNull", arguments({"/dev/null"}), message::noElements, 1, Kel::none},
    {"SourceIsTheNullDevice", arguments({"NULL:"}), message::error, 1, Kel::none},
    // Read as keys, which end inside a field.
    {"SourceIsTheKeyboard", arguments({"KYBD:"}, "typed keys\n"), message::error, 1, Kel::none},
    {"SourceIsASerialPort", arguments({"COM1:"}), message::notFound, 1, Kel::none},
    {"SourceIsALinkToItself",
     [](const TempDir& dir) {
       fs::create_symlink("loop.tle", dir.file("loop.tle"));
       return runWith({"loop.tle"});
     },
     message::notFound, 1, Kel::none},
    {"MissingFolderOnThePath", arguments({"no/such/folder/sat.tle"}), message::notFound, 1, Kel::none},
};

INSTANTIATE_TEST_SUITE_P(OddSources, HostileRunTest, ::testing::ValuesIn(oddSources), rowLabel);

}  // namespace
}  // namespace tle::testing::hostile
