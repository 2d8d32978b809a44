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

namespace tle::testing::hostile {
namespace {

const std::vector<Row> oddSources = {
    {"OutputNamedAsTheSecondSource",
     [](const TempDir& dir) {
       // "ORBEL.KEL" read as a source while it is appended to: no line of
       // a block starts an element line, so nothing is added but the
       // line end of the write check.
       dir.write("a.tle", workedExample);
       Prepared s = runWith({}, "a.tle\ny\nORBEL.KEL\nn\n");
       std::string kel = dir.file("ORBEL.KEL");
       s.alsoCheck = [kel](const ProgramResult&) { EXPECT_EQ(readAll(kel), unharmedBlocks(workedExample) + "\r\n"); };
       return s;
     },
     message::noElements, 1, Kel::untouched},
    {"SourceIsAFolder",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("folder"));
       return runWith({"folder"});
     },
     message::notFound, 1, Kel::empty},
    {"SourceIsAFifoWithoutWriter",
     [](const TempDir& dir) {
       std::string path = dir.file("fifo");
       Prepared s = runWith({"fifo"}, "", 10);
       if (::mkfifo(path.c_str(), 0666) != 0) s.skip = "no FIFO here";
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_TRUE(fs::is_fifo(path)); };
       return s;
     },
     message::protectedSource, 1, Kel::empty},
    {"SourceIsAFifoHeldOpenByAWriter",
     [](const TempDir& dir) {
       // The test holds both ends open, so the program can open it for
       // reading and for writing: it reads the line end of its own write
       // check, finds nothing more waiting, and ends there.
       std::string path = dir.file("fifo");
       Prepared s = runWith({"fifo"}, "", 10);
       if (::mkfifo(path.c_str(), 0666) != 0) s.skip = "no FIFO here";
       // Held for as long as the row's check lives, to the end of the test.
       std::shared_ptr<int> held(new int(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)), [](int* fd) {
         if (*fd >= 0) ::close(*fd);
         delete fd;
       });
       if (*held < 0) s.skip = "the FIFO cannot be held open here";
       s.alsoCheck = [held, path](const ProgramResult&) { EXPECT_TRUE(fs::is_fifo(path)); };
       return s;
     },
     message::noElements, 1, Kel::empty},
    {"SourceIsDevNull", arguments({"/dev/null"}), message::noElements, 1, Kel::empty},
    {"SourceIsTheNullDevice", arguments({"NULL:"}), message::error, 1, Kel::empty},
    {"SourceIsTheKeyboard", arguments({"KYBD:"}, "typed keys\n"), message::protectedSource, 1, Kel::empty},
    {"SourceIsASerialPort", arguments({"COM1:"}), message::notFound, 1, Kel::empty},
    {"SourceIsALinkToItself",
     [](const TempDir& dir) {
       fs::create_symlink("loop.tle", dir.file("loop.tle"));
       return runWith({"loop.tle"});
     },
     message::notFound, 1, Kel::empty},
    {"MissingFolderOnThePath", arguments({"no/such/folder/sat.tle"}), message::notFound, 1, Kel::empty},
};

INSTANTIATE_TEST_SUITE_P(OddSources, HostileRunTest, ::testing::ValuesIn(oddSources), rowLabel);

}  // namespace
}  // namespace tle::testing::hostile
