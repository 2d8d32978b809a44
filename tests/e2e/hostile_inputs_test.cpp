// Hostile inputs and failures of the files, run through the built program
// with a time bound. Every row ends with the program's own message and exit
// status: never a signal, a hang, a word on standard error (where a
// sanitizer would report) or a control byte in the piped transcript. What
// "ORBEL.KEL" holds afterwards is checked against an unharmed run of the
// same program on the sets that came before the damage, so the rows hold
// whatever the number formatting writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/program.h"
#include "support/program_limits.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
namespace fs = std::filesystem;

const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");

// The messages, as the program shows them.
const std::string result = " Result in the file ORBEL.KEL ";
const std::string notFound = " Cannot find the source file in the directory ";
const std::string protectedSource = " Source file protected in write ";
const std::string error = " Error ";
const std::string noElements = "  Source file not including orbital  ";
const std::string noElementsSecond = "  elements in NASA format (2 lines)  ";

// What "ORBEL.KEL" holds after the run.
enum class Kel {
  empty,       // emptied at the start, nothing written
  blocks,      // `blocks` whole blocks, exactly those an unharmed run writes for `before`
  firstBytes,  // the first fileSizeLimit bytes of the unharmed blocks of `before`
  untouched,   // the run failed before it could empty it; the row's own check says how it stands
};

struct Prepared {
  RunSettings run;
  std::string before;  // the source text whose unharmed blocks ORBEL.KEL holds
  std::function<void(const WatchedResult&)> alsoCheck;
  std::string skip;  // why the row cannot run here, when it cannot
};

struct Row {
  std::string label;
  std::function<Prepared(const TempDir&)> prepare;  // makes the input in the run's folder
  std::string message;
  int status;
  Kel kel;
  long blocks = 0;
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.label; }

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string trimmed(std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// The transcript row of a message: its trailing blanks are not written.
bool showsMessage(const std::string& transcript, const std::string& message) {
  return contains(transcript, "\n" + trimmed(message) + "\n");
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
                                       << "; first difference at offset " << at << ": got \""
                                       << got.substr(at, 40) << "\", expected \"" << expected.substr(at, 40) << "\"";
}

// A run with these arguments and typed keys, nothing more.
Prepared runWith(std::vector<std::string> arguments, std::string typed = "", int seconds = 30) {
  Prepared s;
  s.run.arguments = std::move(arguments);
  s.run.typed = std::move(typed);
  s.run.seconds = seconds;
  return s;
}

// What an unharmed run writes for `source`, converted on its own.
std::string unharmedBlocks(const std::string& source) {
  TempDir dir;
  dir.write("unharmed.tle", source);
  WatchedResult r = runWatched(dir.path().string(), runWith({"unharmed.tle"}, "", 120).run);
  EXPECT_EQ(r.status, 0) << "the unharmed run failed:\n" << r.output;
  return readAll(dir.file("ORBEL.KEL"));
}

// The byte offset right after the first `count` blocks of `blocks`.
std::size_t afterBlocks(const std::string& blocks, long count) {
  std::size_t at = 0;
  for (long line = 0; line < 14 * count; ++line) at = blocks.find("\r\n", at) + 2;
  return at;
}

// Character 69 one more than the right checksum digit.
std::string badChecksum(const std::string& line) {
  std::string good = withChecksum(line);
  good[68] = static_cast<char>('0' + (good[68] - '0' + 1) % 10);
  return good;
}

std::string randomBytes(std::size_t count, bool withEndMarks) {
  std::mt19937 generator(20000);  // fixed seed: the same bytes on every run and platform
  std::string bytes(count, '\0');
  for (char& b : bytes) {
    unsigned value = generator() & 0xFF;
    if (!withEndMarks && value == 26) value = 'Z';
    b = static_cast<char>(value);
  }
  return bytes;
}

Prepared onCommandLine(const TempDir& dir, const std::string& name, const std::string& source) {
  dir.write(name, source);
  return runWith({name});
}

// Watches ORBEL.KEL and acts once the first bytes are written to it.
std::function<bool(pid_t)> onceWriting(const TempDir& dir, std::function<void(pid_t)> act) {
  std::string kel = dir.file("ORBEL.KEL");
  return [kel, act](pid_t pid) {
    std::error_code ignored;
    if (fs::file_size(kel, ignored) == 0 || ignored) return false;
    act(pid);
    return true;
  };
}

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // Hostile inputs.
      {"EmptyFile",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "empty.tle", "");
         std::string path = dir.file("empty.tle");
         s.alsoCheck = [path](const WatchedResult&) { EXPECT_EQ(readAll(path), "\r\n"); };
         return s;
       },
       noElements, 1, Kel::empty},
      {"RandomBytes",
       [](const TempDir& dir) { return onCommandLine(dir, "random.tle", randomBytes(65536, true)); },
       error, 1, Kel::empty},
      {"RandomBytesWithoutEndMark",
       [](const TempDir& dir) { return onCommandLine(dir, "random.tle", randomBytes(65536, false)); },
       noElements, 1, Kel::empty},
      {"NulBytesInTheLines",
       [](const TempDir& dir) {
         std::string nul(1, '\0');
         return onCommandLine(dir, "nul.tle",
                              threeLines("NUL" + nul + "NAME", withField(exampleLine1, 30, nul),
                                         withField(exampleLine2, 60, nul)));
       },
       result, 0, Kel::blocks, 1},
      {"TenMegabyteLineWithoutLineEnd",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "long.tle", workedExample + std::string(10 << 20, 'x'));
         s.run.seconds = 120;
         s.before = workedExample;
         return s;
       },
       result, 0, Kel::blocks, 1},
      {"OnlyCarriageReturns", [](const TempDir& dir) { return onCommandLine(dir, "cr.tle", std::string(4096, '\r')); },
       noElements, 1, Kel::empty},
      {"OnlyLineFeeds", [](const TempDir& dir) { return onCommandLine(dir, "lf.tle", std::string(4096, '\n')); },
       noElements, 1, Kel::empty},
      {"OnlyCommas", [](const TempDir& dir) { return onCommandLine(dir, "commas.tle", std::string(4096, ',')); },
       noElements, 1, Kel::empty},
      {"OnlyDoubleQuotes",
       [](const TempDir& dir) { return onCommandLine(dir, "quotes.tle", std::string(4096, '"')); }, noElements, 1,
       Kel::empty},
      {"UnclosedQuoteBeforeTheEnd",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "quote.tle", workedExample + "\"ISS (ZARYA)\r\n" + exampleLine1 + "\r\n");
         s.before = workedExample;
         return s;
       },
       error, 1, Kel::blocks, 1},
      {"TerminalControlsInTheNameLine",
       [](const TempDir& dir) {
         const std::string name = "\x1b[2J\x1b]0;title\x07SAT";
         Prepared s = onCommandLine(dir, "controls.tle",
                                 threeLines(name, badChecksum(exampleLine1), exampleLine2) +
                                     threeLines(name, exampleLine1 + " ", exampleLine2));
         s.alsoCheck = [](const WatchedResult& r) {
           // The first message continues the running line and wraps at its
           // right edge; ESC shows as a glyph, BEL rings and takes no cell.
           EXPECT_TRUE(contains(r.output, "Checksum error in \u2190[2J\u2190]0;titleSAT\n - flagged\n")) << r.output;
           EXPECT_TRUE(contains(r.output, "\nChecksum error \u2190[2J\u2190]0;titleSAT - next\n")) << r.output;
         };
         return s;
       },
       result, 0, Kel::blocks, 1},
      {"ThousandBadChecksums",
       [](const TempDir& dir) {
         std::string source;
         for (int i = 0; i < 1000; ++i) {
           char name[16];
           std::snprintf(name, sizeof name, "SAT %04d", i);
           source += threeLines(name, badChecksum(exampleLine1), exampleLine2);
         }
         Prepared s = onCommandLine(dir, "bad.tle", source);
         s.alsoCheck = [](const WatchedResult& r) {
           // Each set's message is on one row; the first continues the
           // running line, where the growing count overwrites its first
           // letter. The count is always redrawn at the running line's place
           // (row 4, column 36), however far the screen has scrolled since,
           // so " 1000" stands there on exactly one row: the fourth row of
           // the final screen.
           int messages = 0, thousands = 0;
           std::size_t start = 0;
           for (std::size_t end = r.output.find('\n'); end != std::string::npos;
                start = end + 1, end = r.output.find('\n', start)) {
             std::string row = r.output.substr(start, end - start);
             if (contains(row, "error in SAT ")) ++messages;
             if (row.size() >= 40 && row.substr(35, 5) == " 1000") ++thousands;
           }
           EXPECT_EQ(messages, 1000);
           EXPECT_EQ(thousands, 1) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
         };
         return s;
       },
       result, 0, Kel::blocks, 1000},
      {"NameLineOf300Bytes",
       [](const TempDir& dir) {
         // The line gives a field of 255 bytes and one of the other 45; the
         // set takes the second as its name line.
         std::string tail = "TAIL OF THE LONG NAME LINE OF FORTY-FIVE BYTES";
         Prepared s = onCommandLine(dir, "long.tle",
                                    threeLines(std::string(255, 'N') + tail.substr(0, 45), exampleLine1, exampleLine2));
         std::string kel = dir.file("ORBEL.KEL");
         s.alsoCheck = [kel](const WatchedResult&) {
           EXPECT_EQ(readAll(kel).substr(0, 27), "Satellite: TAIL OF THE LO\r\n");
         };
         return s;
       },
       result, 0, Kel::blocks, 1},
      {"OutputNamedAsTheSecondSource",
       [](const TempDir& dir) {
         // "ORBEL.KEL" read as a source while it is appended to: no line of
         // a block starts an element line, so nothing is added but the
         // line end of the write check.
         dir.write("a.tle", workedExample);
         Prepared s = runWith({}, "a.tle\ny\nORBEL.KEL\nn\n");
         std::string kel = dir.file("ORBEL.KEL");
         s.alsoCheck = [kel](const WatchedResult&) { EXPECT_EQ(readAll(kel), unharmedBlocks(workedExample) + "\r\n"); };
         return s;
       },
       noElements, 1, Kel::untouched},
      {"SourceIsAFolder",
       [](const TempDir& dir) {
         fs::create_directory(dir.file("folder"));
         return runWith({"folder"});
       },
       notFound, 1, Kel::empty},
      {"SourceIsAFifoWithoutWriter",
       [](const TempDir& dir) {
         std::string path = dir.file("fifo");
         Prepared s = runWith({"fifo"}, "", 10);
         if (::mkfifo(path.c_str(), 0666) != 0) s.skip = "no FIFO here";
         s.alsoCheck = [path](const WatchedResult&) { EXPECT_TRUE(fs::is_fifo(path)); };
         return s;
       },
       protectedSource, 1, Kel::empty},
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
         s.alsoCheck = [held, path](const WatchedResult&) { EXPECT_TRUE(fs::is_fifo(path)); };
         return s;
       },
       noElements, 1, Kel::empty},
      {"SourceIsDevNull", [](const TempDir&) { return runWith({"/dev/null"}); }, noElements,
       1, Kel::empty},
      {"SourceIsTheNullDevice", [](const TempDir&) { return runWith({"NULL:"}); }, error, 1,
       Kel::empty},
      {"SourceIsTheKeyboard", [](const TempDir&) { return runWith({"KYBD:"}, "typed keys\n"); },
       protectedSource, 1, Kel::empty},
      {"SourceIsASerialPort", [](const TempDir&) { return runWith({"COM1:"}); }, notFound, 1,
       Kel::empty},
      {"SourceIsALinkToItself",
       [](const TempDir& dir) {
         fs::create_symlink("loop.tle", dir.file("loop.tle"));
         return runWith({"loop.tle"});
       },
       notFound, 1, Kel::empty},
      {"MissingFolderOnThePath",
       [](const TempDir&) { return runWith({"no/such/folder/sat.tle"}); }, notFound, 1,
       Kel::empty},
      {"TypedNameWithATrailingBlank",
       [](const TempDir& dir) {
         std::string path = dir.write("sat.tle", workedExample);
         Prepared s = runWith({}, "sat.tle \nn\n");
         s.alsoCheck = [path](const WatchedResult&) { EXPECT_EQ(readAll(path), workedExample); };
         return s;
       },
       notFound, 1, Kel::empty},
      {"FileNamedWithATrailingBlank",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "sat.tle ", workedExample);
         s.before = workedExample;
         return s;
       },
       result, 0, Kel::blocks, 1},
      {"NameOf300BytesOnTheCommandLine",
       [](const TempDir&) { return runWith({std::string(300, 'n')}); }, notFound, 1,
       Kel::empty},
      {"NameOf300BytesTyped",
       [](const TempDir&) { return runWith({}, std::string(300, 'n') + "\nn\n"); }, notFound,
       1, Kel::empty},

      // Failures of the output and of the source while converting.
      {"OutputLinkedToAFullDevice",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "sat.tle", workedExample);
         std::error_code failed;
         fs::create_symlink("/dev/full", dir.file("ORBEL.KEL"), failed);
         if (failed || !fs::exists("/dev/full")) s.skip = "no /dev/full here";
         std::string kel = dir.file("ORBEL.KEL"), path = dir.file("sat.tle");
         s.alsoCheck = [kel, path](const WatchedResult&) {
           EXPECT_TRUE(fs::is_symlink(kel));
           EXPECT_EQ(fs::read_symlink(kel), "/dev/full");
           EXPECT_EQ(readAll(path), workedExample + "\r\n");
         };
         return s;
       },
       error, 1, Kel::untouched},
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
       error, 1, Kel::firstBytes, 2},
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
       error, 1, Kel::firstBytes, 2},
      {"FileSizeLimitBelowTheSourceLength",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "sat.tle", workedExample);
         s.run.fileSizeLimit = workedExample.size() - 10;
         std::string path = dir.file("sat.tle");
         s.alsoCheck = [path](const WatchedResult&) { EXPECT_EQ(readAll(path), workedExample); };
         return s;
       },
       protectedSource, 1, Kel::empty},
      {"OutputIsAFolder",
       [](const TempDir& dir) {
         Prepared s = onCommandLine(dir, "sat.tle", workedExample);
         fs::create_directory(dir.file("ORBEL.KEL"));
         std::string kel = dir.file("ORBEL.KEL"), path = dir.file("sat.tle");
         s.alsoCheck = [kel, path](const WatchedResult& r) {
           EXPECT_TRUE(fs::is_directory(kel));
           EXPECT_TRUE(fs::is_empty(kel));
           EXPECT_EQ(readAll(path), workedExample) << "the source is never checked";
           EXPECT_FALSE(contains(r.output, "Running...")) << r.output;
         };
         return s;
       },
       error, 1, Kel::untouched},
      {"OutputIsAFolderWithoutAName",
       [](const TempDir& dir) {
         fs::create_directory(dir.file("ORBEL.KEL"));
         Prepared s = runWith({}, "sat.tle\nn\n");
         s.alsoCheck = [](const WatchedResult& r) {
           EXPECT_FALSE(contains(r.output, "Name of the 2 line element file")) << r.output;
         };
         return s;
       },
       error, 1, Kel::untouched},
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
         s.alsoCheck = [=](const WatchedResult&) {
           EXPECT_GT(*writtenWhenStopped, 0u);
           EXPECT_LT(*writtenWhenStopped, blocks.size()) << "the program was past the cut when it was stopped";
         };
         return s;
       },
       error, 1, Kel::blocks, 30000},
      {"SourceRemovedWhileConverted",
       [](const TempDir& dir) {
         // An open file that is removed stays readable to its end.
         Prepared s = onCommandLine(dir, "sat.tle", catalogue(40000));
         s.run.seconds = 120;
         s.before = catalogue(40000);
         std::string path = dir.file("sat.tle");
         s.run.watch = onceWriting(dir, [path](pid_t) { EXPECT_TRUE(fs::remove(path)); });
         s.alsoCheck = [path](const WatchedResult&) { EXPECT_FALSE(fs::exists(path)); };
         return s;
       },
       result, 0, Kel::blocks, 40000},
      {"FailureInTheSecondTypedFileKeepsTheFirst",
       [](const TempDir& dir) {
         dir.write("a.tle", workedExample);
         dir.write("b.tle", catalogue(2) + "\"SAT unclosed\r\n" + exampleLine1 + "\r\n");
         Prepared s = runWith({}, "a.tle\ny\nb.tle\nn\n");
         s.before = workedExample + catalogue(2);
         s.alsoCheck = [](const WatchedResult& r) {
           EXPECT_TRUE(contains(r.output, "\n Error\n Other file to convert  (y/n) ? n\n")) << r.output;
         };
         return s;
       },
       error, 1, Kel::blocks, 3},
  };
  return table;
}

class HostileRunTest : public ::testing::TestWithParam<Row> {};

TEST_P(HostileRunTest, EndsWithItsOwnMessageAndKeepsWhatWasWritten) {
  const Row& row = GetParam();
  TempDir dir;
  Prepared setup = row.prepare(dir);
  if (!setup.skip.empty()) GTEST_SKIP() << setup.skip;
  WatchedResult r = runWatched(dir.path().string(), setup.run);

  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.signalled) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, row.status) << r.output;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(firstControlByte(r.output), "");
  EXPECT_TRUE(showsMessage(r.output, row.message)) << r.output;
  if (row.message == noElements) {
    EXPECT_TRUE(showsMessage(r.output, noElementsSecond)) << r.output;
  }
  if (row.status == 0) {
    EXPECT_FALSE(showsMessage(r.output, error)) << r.output;
  }

  const std::string kel = dir.file("ORBEL.KEL");
  switch (row.kel) {
    case Kel::empty:
      EXPECT_TRUE(fs::is_regular_file(kel));
      EXPECT_EQ(readAll(kel), "");
      break;
    case Kel::blocks: {
      std::string written = readAll(kel);
      BlockCount count = countBlocks(written);
      EXPECT_EQ(count.blocks, row.blocks);
      EXPECT_EQ(count.bytesAfter, 0);
      EXPECT_EQ(count.problem, "");
      if (!setup.before.empty()) {
        EXPECT_TRUE(sameBytes(written, unharmedBlocks(setup.before)));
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
  if (setup.alsoCheck) setup.alsoCheck(r);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRunTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& testCase) { return testCase.param.label; });

}  // namespace
}  // namespace tle
