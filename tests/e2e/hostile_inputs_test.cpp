// Hostile source contents and odd names, each row through HostileRunTest
// (hostile_run.h): damaged contents, a file of one byte over and over, and
// names that are not what they look like.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "e2e/hostile_run.h"

namespace tle::testing::hostile {
namespace {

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

// Contents no user meant: random, cut, unclosed, with controls or nul
// bytes, very long lines and many damaged sets.
const std::vector<Row> damagedContents = {
    {"EmptyFile",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "empty.tle", "");
       std::string path = dir.file("empty.tle");
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_EQ(readAll(path), ""); };  // only read
       return s;
     },
     message::noElements, 1, Kel::none},
    {"RandomBytes", sourceFile("random.tle", randomBytes(65536, true)), message::error, 1, Kel::none},
    {"RandomBytesWithoutEndMark", sourceFile("random.tle", randomBytes(65536, false)), message::noElements, 1,
     Kel::none},
    {"NulBytesInTheLines",
     sourceFile("nuls.tle", threeLines(std::string("NUL\0NAME", 8), withField(exampleLine1, 30, std::string(1, '\0')),
                                       withField(exampleLine2, 60, std::string(1, '\0')))),
     message::result, 0, Kel::blocks, 1},
    {"TenMegabyteLineWithoutLineEnd",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "long.tle", workedExample + std::string(10 << 20, 'x'));
       s.run.seconds = 120;
       s.before = workedExample;
       return s;
     },
     message::result, 0, Kel::blocks, 1},
    {"UnclosedQuoteBeforeTheEnd",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "quote.tle", workedExample + "\"ISS (ZARYA)\r\n" + exampleLine1 + "\r\n");
       s.before = workedExample;
       return s;
     },
     message::error, 1, Kel::blocks, 1},
    {"TerminalControlsInTheNameLine",
     [](const TempDir& dir) {
       const std::string name = "\x1b[2J\x1b]0;title\x07SAT";
       Prepared s = onCommandLine(dir, "controls.tle",
                                  threeLines(name, badChecksum(exampleLine1), exampleLine2) +
                                      threeLines(name, exampleLine1 + " ", exampleLine2));
       s.alsoCheck = [](const ProgramResult& r) {
         // The first message starts on the row under the running line; ESC
         // and BEL, like every byte of a name, show as their glyphs.
         EXPECT_TRUE(contains(r.output, "\nChecksum error in \u2190[2J\u2190]0;title\u2022SAT - flagged\n"))
             << r.output;
         EXPECT_TRUE(contains(r.output, "\nChecksum error \u2190[2J\u2190]0;title\u2022SAT - next\n")) << r.output;
       };
       return s;
     },
     message::result, 0, Kel::blocks, 1},
    {"ThousandBadChecksums",
     [](const TempDir& dir) {
       std::string source;
       for (int i = 0; i < 1000; ++i) {
         char name[16];
         std::snprintf(name, sizeof name, "SAT %04d", i);
         source += threeLines(name, badChecksum(exampleLine1), exampleLine2);
       }
       Prepared s = onCommandLine(dir, "bad.tle", source);
       s.alsoCheck = [](const ProgramResult& r) {
         // Each set's message is on a row of its own. The count follows its
         // running line up as the window scrolls; a running line about to
         // scroll off leaves with the count of that moment, and a new one
         // takes the count on. The running lines' counts only grow, and the
         // last one shows the 1000 blocks.
         int messages = 0;
         std::string lastCount;
         std::size_t start = 0;
         for (std::size_t end = r.output.find('\n'); end != std::string::npos;
              start = end + 1, end = r.output.find('\n', start)) {
           std::string row = r.output.substr(start, end - start);
           if (contains(row, "error in SAT ")) ++messages;
           if (row.rfind(message::running, 0) != 0) continue;
           const std::string count = row.substr(message::running.size());
           EXPECT_TRUE(lastCount.empty() || std::stoi(count) >= std::stoi(lastCount)) << row;
           EXPECT_EQ(row.find("Checksum"), std::string::npos) << row;
           lastCount = count;
         }
         EXPECT_EQ(messages, 1000);
         EXPECT_EQ(lastCount, " 1000") << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
       };
       return s;
     },
     message::result, 0, Kel::blocks, 1000},
    {"NameLineOf300Bytes",
     [](const TempDir& dir) {
       // The line gives a field of 255 bytes and one of the other 45; the
       // set takes the second as its name line.
       std::string tail = "TAIL OF THE LONG NAME LINE OF FORTY-FIVE BYTES";
       Prepared s = onCommandLine(dir, "long.tle",
                                  threeLines(std::string(255, 'N') + tail.substr(0, 45), exampleLine1, exampleLine2));
       std::string kel = dir.file("ORBEL.KEL");
       s.alsoCheck = [kel](const ProgramResult&) {
         EXPECT_EQ(readAll(kel).substr(0, 27), "Satellite: TAIL OF THE LO\r\n");
       };
       return s;
     },
     message::result, 0, Kel::blocks, 1},
};

// A file of one line-end or separator byte, 4096 times.
const std::vector<Row> bytesAlone = {
    {"OnlyCarriageReturns", sourceFile("cr.tle", std::string(4096, '\r')), message::noElements, 1, Kel::none},
    {"OnlyLineFeeds", sourceFile("lf.tle", std::string(4096, '\n')), message::noElements, 1, Kel::none},
    {"OnlyCommas", sourceFile("commas.tle", std::string(4096, ',')), message::noElements, 1, Kel::none},
    {"OnlyDoubleQuotes", sourceFile("quotes.tle", std::string(4096, '"')), message::noElements, 1, Kel::none},
};

// Names with blanks at their end and names longer than a field.
const std::vector<Row> oddNames = {
    {"TypedNameWithATrailingBlank",
     [](const TempDir& dir) {
       std::string path = dir.write("sat.tle", workedExample);
       Prepared s = runWith({}, "sat.tle \nn\n");
       s.alsoCheck = [path](const ProgramResult&) { EXPECT_EQ(readAll(path), workedExample); };
       return s;
     },
     message::notFound, 1, Kel::none},
    {"FileNamedWithATrailingBlank",
     [](const TempDir& dir) {
       Prepared s = onCommandLine(dir, "sat.tle ", workedExample);
       s.before = workedExample;
       return s;
     },
     message::result, 0, Kel::blocks, 1},
    {"NameOf300BytesOnTheCommandLine", arguments({std::string(300, 'n')}), message::notFound, 1, Kel::none},
    {"NameOf300BytesTyped", arguments({}, std::string(300, 'n') + "\nn\n"), message::notFound, 1, Kel::none},
};

INSTANTIATE_TEST_SUITE_P(DamagedContents, HostileRunTest, ::testing::ValuesIn(damagedContents), rowLabel);
INSTANTIATE_TEST_SUITE_P(BytesAlone, HostileRunTest, ::testing::ValuesIn(bytesAlone), rowLabel);
INSTANTIATE_TEST_SUITE_P(OddNames, HostileRunTest, ::testing::ValuesIn(oddNames), rowLabel);

}  // namespace
}  // namespace tle::testing::hostile
