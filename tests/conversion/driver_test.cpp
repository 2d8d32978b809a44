#include "conversion/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/file_table.h"
#include "support/catalogue.h"
#include "support/messages.h"
#include "support/run_in_temp_dir.h"
#include "support/test_names.h"
#include "support/transcript.h"

namespace tle {
namespace {

using testing::prompted;
using testing::readAll;
using testing::shown;
namespace message = testing::message;
using testing::TranscriptDisplay;

// Both fixtures are read during static initialization, before a test body runs, through the
// TLE_FIXTURES path. The second is the exact block expected for the one set in the first, so N
// copies of the set must give N copies of the block.
const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");
const std::string workedBlock = readAll(std::string(TLE_FIXTURES) + "/worked-example.kel");

// One whole run of the program with a scripted keyboard.
struct ProgramRun {
  // Members are built in the order they are declared, whatever this list says. The display has its
  // own default constructor but is declared before the console, which takes a reference to it.
  explicit ProgramRun(std::string keys) : keyboard(std::move(keys)), console(keyboard, display), files(&console) {}
  // Every call builds a new Driver on the same console, files and trap, and keeps the status as
  // well as returning it.
  int operator()(std::string_view tail = "") { return status = Driver(console, files, trap).run(Text(tail)); }

  // Keep this order: the console refers to the keyboard and display, and the file table holds the
  // console's address. Destruction runs the other way, so nothing outlives what it points to.
  ScriptedKeyboard keyboard;
  TranscriptDisplay display;
  Console console;
  FileTable files;
  ErrorTrap trap;
  // Stays -1 until a run has returned.
  int status = -1;
};

class DriverTest : public testing::InTempDir {};

TEST_F(DriverTest, ACommandLineNameConvertsThatFileAndEnds) {
  // The keyboard script is empty and ORBEL.KEL starts with old text, so the run has to finish
  // without a typed answer and the old text has to be gone, not appended to.
  dir_.write("SAT.TXT", workedExample);
  dir_.write("ORBEL.KEL", "old contents");
  ProgramRun run("");
  EXPECT_EQ(run("SAT.TXT"), exitStatus::converted);
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock);
  EXPECT_EQ(readAll("SAT.TXT"), workedExample);  // only read
  EXPECT_EQ(run.display.count("Other file to convert"), 0);
  EXPECT_EQ(run.display.count(shown(message::result)), 1);
  EXPECT_TRUE(run.display.finished);
}

TEST_F(DriverTest, TheScreenOfARun) {
  dir_.write("sat.tle", workedExample);
  ProgramRun run("sat.tle\rn\r");
  EXPECT_EQ(run(), exitStatus::converted);
  const Screen& s = run.console.screen();
  EXPECT_EQ(testing::rowText(s, 2), testing::banner);
  // The banner's background covers columns 1 to 69 and must stop there. The result row is tested
  // the same way below: coloured at column 1, plain again at column 31.
  EXPECT_EQ(s.cell(2, 69).background, 1);
  EXPECT_EQ(s.cell(2, 70).background, 0);
  EXPECT_EQ(testing::rowText(s, 4), prompted(message::namePrompt, "sat.tle"));
  EXPECT_EQ(testing::rowText(s, 6), message::running + " 1");
  EXPECT_EQ(testing::rowText(s, 7), shown(message::result));
  EXPECT_EQ(s.cell(7, 1).background, 1);
  EXPECT_EQ(s.cell(7, 31).background, 0);
  EXPECT_EQ(testing::rowText(s, 8), prompted(message::otherFile, "n"));
}

TEST_F(DriverTest, AMissingTypedFileShowsItsMessageAndAsksForTheNext) {
  ProgramRun run("missing.tle\rn\r");
  EXPECT_EQ(run(), exitStatus::failed);
  EXPECT_EQ(run.display.count(shown(message::notFound)), 1);
  EXPECT_EQ(run.display.count(prompted(message::otherFile, "n")), 1);
  EXPECT_EQ(readAll("ORBEL.KEL"), "");
  // Looking for a name that does not exist must not leave an empty file of that name behind.
  EXPECT_FALSE(std::filesystem::exists("missing.tle"));
}

// Several names of the command line: each converted in turn into the one
// ORBEL.KEL, with its own running line and result, no next-file question.
TEST_F(DriverTest, SeveralCommandLineNamesConvertInTurnIntoOneOutput) {
  dir_.write("a.tle", workedExample);
  dir_.write("c d.tle", workedExample);
  dir_.write("empty.tle", "no sets here\r\n");
  dir_.write("ORBEL.KEL", "old contents");
  ProgramRun run("y\r");  // a key that must not be asked for
  Driver driver(run.console, run.files, run.trap);
  // Five names, two conversions: the leading blank of " c d.tle" is dropped but its inner blank is
  // kept, and the empty name counts as a file not found. The three failures make the status failed
  // although two blocks were written, and none of them stops the names after it.
  EXPECT_EQ(driver.run(std::vector<std::string>{"a.tle", "missing.tle", " c d.tle", "", "empty.tle"}),
            exitStatus::failed);
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock + workedBlock);
  EXPECT_EQ(readAll("c d.tle"), workedExample);
  EXPECT_EQ(run.display.count(" Running...  Number of satellites:  1"), 2);
  EXPECT_EQ(run.display.count(" Result in the file ORBEL.KEL"), 2);
  EXPECT_EQ(run.display.count(" Cannot find the source file in the directory"), 2);  // missing and ""
  EXPECT_EQ(run.display.count("  Source file not including orbital"), 1);
  EXPECT_EQ(run.display.count("Other file to convert"), 0);
  EXPECT_EQ(run.display.count("Name of the 2 line element file"), 0);
  EXPECT_TRUE(run.display.finished);
}

TEST_F(DriverTest, SeveralNamesAllConvertedIsStatusZero) {
  dir_.write("a.tle", workedExample);
  dir_.write("b.tle", workedExample);
  ProgramRun run("");
  // The counterpart of the test above: the status is converted only because no name in the list
  // failed.
  EXPECT_EQ(Driver(run.console, run.files, run.trap).run(std::vector<std::string>{"a.tle", "b.tle"}),
            exitStatus::converted);
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock + workedBlock);
}

// When ORBEL.KEL cannot be emptied the run ends after its message: no
// source file is checked, grown or converted.
TEST_F(DriverTest, SeveralNamesStopWhenTheOutputCannotBeEmptied) {
  dir_.write("a.tle", workedExample);
  dir_.write("b.tle", workedExample);
  // A folder with the output's name makes emptying it fail on any system, without touching
  // permissions.
  std::filesystem::create_directory("ORBEL.KEL");
  ProgramRun run("");
  EXPECT_EQ(Driver(run.console, run.files, run.trap).run(std::vector<std::string>{"a.tle", "b.tle"}),
            exitStatus::failed);
  // One message for two names shows that the run ended at the output and did not go on to the
  // second name.
  EXPECT_EQ(run.display.count(" Error"), 1);
  EXPECT_EQ(run.display.count(" Running..."), 0);
  EXPECT_EQ(readAll("a.tle"), workedExample);
  EXPECT_EQ(readAll("b.tle"), workedExample);
}

// Reads the x87 control word, which holds the precision in bits 8 and 9 and the rounding in bits
// 10 and 11. On other processors it returns 0.
unsigned short x87ControlWord() {
  unsigned short word = 0;
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("fnstcw %0" : "=m"(word));
#endif
  return word;
}

// Every raised error puts the arithmetic mode back before its handler runs.
TEST_F(DriverTest, EveryRaisedErrorPutsTheArithmeticModeBack) {
  // Only a long double with a 64-bit significand is x87 extended precision. Elsewhere there is no
  // such mode to put back, so the test is skipped before it loads the control word.
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP();
  ProgramRun run("");
  // In 0x0A7F the bits under the mask 0x0F00 are 1010: rounding up (10) and 53-bit precision (10).
  // The run must turn them into 0011, to nearest with 64 bits, which is the 0x0300 expected below.
  unsigned short doublePrecisionRoundingUp = 0x0A7F;
  __asm__ volatile("fldcw %0" : : "m"(doublePrecisionRoundingUp));
  EXPECT_EQ(run("missing.tle"), exitStatus::failed);  // raises 53 into the handler
  EXPECT_EQ(x87ControlWord() & 0x0F00, 0x0300);       // 64-bit precision, to nearest
  // The volatile operand forces the division to happen at run time, in the mode the run left
  // behind. Had the precision stayed at 53 bits, the quotient would pass through double unchanged
  // and the two sides would be equal.
  volatile long double one = 1.0L;
  long double third = one / 3.0L;
  EXPECT_NE(static_cast<long double>(static_cast<double>(third)), third);  // 64 bits, not 53
}

TEST_F(DriverTest, AMissingCommandLineFileEndsTheRun) {
  ProgramRun run("");
  EXPECT_EQ(run("missing.tle"), exitStatus::failed);
  EXPECT_EQ(run.display.count(shown(message::notFound)), 1);
  // A name from the command line gets no second chance: the same failure with a typed name leads
  // to the next-file question.
  EXPECT_EQ(run.display.count("Other file"), 0);
}

TEST_F(DriverTest, AFileWithoutSetsShowsTheNoElementsLines) {
  dir_.write("empty.tle", "");
  ProgramRun run("");
  EXPECT_EQ(run("empty.tle"), exitStatus::failed);
  EXPECT_EQ(run.display.count(shown(message::noElements)), 1);
  EXPECT_EQ(run.display.count(shown(message::noElementsSecond)), 1);
  EXPECT_EQ(readAll("empty.tle"), "");  // only read
}

struct AnswerCase {
  const char* answers;  // typed after a missing name, each ended by CR
  int questions;        // how often the next-file question is shown
  // Includes the prompt that opens the run, so 1 means that no answer led to another name.
  int namePrompts;
};
// GoogleTest calls this to print the parameter. Escaping keeps the carriage returns in the answers
// from garbling the report.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << testing::escapedText(c.answers); }

class NextFileAnswerTest : public DriverTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(NextFileAnswerTest, AnswersContinueEndOrRepeat) {
  const AnswerCase& c = GetParam();
  // The first name is always missing, so the question comes up without any input file. Each set of
  // answers has to finish with one that ends the run.
  ProgramRun run(std::string("missing\r") + c.answers);
  run();
  EXPECT_EQ(run.display.count(message::otherFile + "?"), c.questions) << c.answers;
  EXPECT_EQ(run.display.count(message::namePrompt + "?"), c.namePrompts) << c.answers;
}

// A leading blank is skipped, a comma ends the answer and quotes are taken off, but a trailing
// blank counts. In the case with 5 questions, "yes", "y ", "q" and the empty line each repeat the
// question and "n" ends it, so the name prompt is shown just once.
INSTANTIATE_TEST_SUITE_P(Answers, NextFileAnswerTest,
                         ::testing::Values(AnswerCase{"n\r", 1, 1}, AnswerCase{"N\r", 1, 1},
                                           AnswerCase{"y\rmissing\rn\r", 2, 2}, AnswerCase{"Y\rmissing\rn\r", 2, 2},
                                           AnswerCase{" y\rmissing\rn\r", 2, 2}, AnswerCase{"y,x\rmissing\rn\r", 2, 2},
                                           AnswerCase{"yes\ry \rq\r\rn\r", 5, 1}, AnswerCase{"\"n\"\r", 1, 1}));

TEST_F(DriverTest, TheEndOfTheKeysEndsTheRunAsNWould) {
  // The keys run out at the name prompt, at the question, and at the question repeated after an
  // answer that was not accepted.
  for (const char* keys : {"", "missing\r", "missing\ryes\r"}) {
    ProgramRun run(keys);
    int status = run();
    EXPECT_TRUE(run.display.finished) << keys;
    EXPECT_EQ(status, exitStatus::failed) << keys;  // no file converted: no success either
  }
}

TEST_F(DriverTest, TwoFilesInOneRunAppendToOneOutputWithTheCountRestarting) {
  dir_.write("a.tle", workedExample);
  dir_.write("b.tle", workedExample + workedExample);
  ProgramRun run("a.tle\ry\rb.tle\rn\r");
  EXPECT_EQ(run(), exitStatus::converted);
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock + workedBlock + workedBlock);
  EXPECT_EQ(run.display.count(message::running + " 1"), 1);
  // The running line ends at 1 for a.tle and at 2 for b.tle. A count carried over from the first
  // file would have ended at 3.
  EXPECT_EQ(run.display.count(message::running + " 2"), 1);
}

TEST_F(DriverTest, TypedNamesKeepTrailingBlanksAndStopAtACommaAndOutputIsEmptiedOncePerRun) {
  dir_.write("sat.tle ", workedExample);
  dir_.write("a", workedExample);
  dir_.write("ORBEL.KEL", "old");
  // The first name loses its two leading blanks but keeps the trailing one, so it matches "sat.tle
  // ". The second, "a,b", is cut to "a". Two blocks and no "old" show that the output was emptied
  // before the first file and not again before the second.
  ProgramRun run("  sat.tle \ry\ra,b\rn\r");
  EXPECT_EQ(run(), exitStatus::converted);
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock + workedBlock);
}

TEST_F(DriverTest, AnOutputThatCannotBeCreatedEndsTheRunAfterError) {
  // A folder cannot be created over an existing file of that name. Removing a name that is not
  // there is no error, so this line works either way.
  std::filesystem::remove("ORBEL.KEL");
  std::filesystem::create_directory("ORBEL.KEL");
  dir_.write("sat.tle", workedExample);
  ProgramRun run("");
  EXPECT_EQ(run("sat.tle"), exitStatus::failed);
  EXPECT_EQ(run.display.count(shown(message::error)), 1);
  EXPECT_EQ(readAll("sat.tle"), workedExample);  // never reached the write check
}

TEST_F(DriverTest, AFailureWhileConvertingKeepsTheBlocksBefore) {
  // The second set's line 1 is cut by the end mark: its read raises 62.
  dir_.write("cut.tle", workedExample + "ISS (ZARYA)\r\n1 25544U 98\x1A");
  ProgramRun run("");
  EXPECT_EQ(run("cut.tle"), exitStatus::failed);
  // Nothing of the broken second set may reach the output, not even its name line, while the
  // finished first block stays whole.
  EXPECT_EQ(readAll("ORBEL.KEL"), workedBlock);
  EXPECT_EQ(run.display.count(shown(message::error)), 1);
}

// The row under a handler's message names the file and the reason in the
// message's colours: on red, then a blank on black; the general handler's
// red stays on through it.
TEST_F(DriverTest, TheReasonRowTakesTheColoursOfItsHandlersMessage) {
  {
    // The run ends, and lets its files go, before ORBEL.KEL is replaced: a
    // file still open cannot be removed on every system.
    ProgramRun missing("missing.tle\rn\r");
    std::vector<std::string> reports;
    Driver driver(missing.console, missing.files, missing.trap);
    driver.setFailureReport([&](std::string_view line) { reports.emplace_back(line); });
    EXPECT_EQ(driver.run(Text("")), exitStatus::failed);
    const Screen& s = missing.console.screen();
    const std::string row = "  missing.tle: no such file";
    EXPECT_EQ(testing::rowText(s, 5), shown(message::notFound));
    EXPECT_EQ(testing::rowText(s, 6), row);
    EXPECT_EQ(s.cell(6, 1).background, 4);
    EXPECT_EQ(s.cell(6, static_cast<int>(row.size())).background, 4);
    EXPECT_EQ(s.cell(6, static_cast<int>(row.size()) + 1).background, 0);
    EXPECT_EQ(reports, std::vector<std::string>{"missing.tle: no such file"});
  }

  std::filesystem::remove("ORBEL.KEL");
  std::filesystem::create_directory("ORBEL.KEL");
  dir_.write("sat.tle", workedExample);
  ProgramRun folder("");
  EXPECT_EQ(folder("sat.tle"), exitStatus::failed);
  const Screen& f = folder.console.screen();
  EXPECT_EQ(testing::rowText(f, 4), shown(message::error));
  EXPECT_EQ(testing::rowText(f, 5), "  ORBEL.KEL: is a folder");
  EXPECT_EQ(f.cell(5, 1).background, 4);
}

// A run that converts every file reports nothing; a file without a set is
// a failure, and says so.
TEST_F(DriverTest, OnlyFailuresAreReported) {
  dir_.write("sat.tle", workedExample);
  dir_.write("empty.tle", "nothing here\r\n");
  for (const char* name : {"sat.tle", "empty.tle"}) {
    ProgramRun run("");
    std::vector<std::string> reports;
    Driver driver(run.console, run.files, run.trap);
    driver.setFailureReport([&](std::string_view line) { reports.emplace_back(line); });
    const bool converts = std::string(name) == "sat.tle";
    EXPECT_EQ(driver.run(Text(name)), converts ? exitStatus::converted : exitStatus::failed);
    EXPECT_EQ(reports,
              converts ? std::vector<std::string>{} : std::vector<std::string>{"empty.tle: no element sets found"});
  }
}

// A stop asked for at a block boundary: the last row says so, with the
// blocks ORBEL.KEL holds, grouped by thousands.
TEST_F(DriverTest, AStoppedRunSaysHowManyBlocksOrbelKelHolds) {
  dir_.write("sats.tle", testing::catalogue(1500));
  ProgramRun run("");
  Driver driver(run.console, run.files, run.trap);
  int asked = 0;
  // The 1234th asking stops the run well inside the 1500 sets. The bounds below tie the test
  // neither to how often the check is asked before the first block nor to an exact total, yet they
  // ensure four digits, so that the grouping is exercised.
  driver.setStopCheck([&] { return ++asked >= 1234; });  // about once a block
  // Without its summary the run converted nothing in full (the program
  // itself then ends with the signal, 128 + N).
  EXPECT_EQ(driver.run(Text("sats.tle")), exitStatus::failed);
  const long blocks = testing::countBlocksInFile("ORBEL.KEL").blocks;
  EXPECT_GT(blocks, 1000);
  EXPECT_LT(blocks, 1500);
  EXPECT_EQ(driver.blocksInOutput(), static_cast<std::uint64_t>(blocks));
  char grouped[48];
  // The part after the comma is padded to three digits: 1005 blocks would give "1,005", not "1,5".
  std::snprintf(grouped, sizeof grouped, "%ld,%03ld", blocks / 1000, blocks % 1000);
  EXPECT_EQ(run.display.count(" Stopped: " + std::string(grouped) + " blocks in ORBEL.KEL"), 1) << run.display.all();
  EXPECT_EQ(run.display.count(message::running + " " + std::to_string(blocks)), 1) << run.display.all();
}

TEST_F(DriverTest, TheFatalReportEndsTheRun) {
  ErrorTrap trap;
  trap.setErrorTrap(Handler::general);
  // This puts the trap in the state it has while a handler is running. The missing file's error 53
  // then arrives during handling and cannot be handled again.
  trap.enter(RaisedError{62, 301});  // handling: the next error is fatal
  ScriptedKeyboard keys("");
  TranscriptDisplay display;
  Console console(keys, display);
  FileTable files(&console);
  dir_.write("x", "");
  // A file left open on purpose, so that the check below can see the fatal end close it.
  files.openFile(1, "x", "I");
  Driver driver(console, files, trap);
  // An error raised while a handler runs reaches the fatal report.
  EXPECT_EQ(driver.run(Text("missing.tle")), exitStatus::fatal);
  EXPECT_TRUE(display.finished);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_EQ(display.count("Error 53  at pgm-ctr:"), 1);
}

}  // namespace
}  // namespace tle

namespace tle {
namespace {

TEST(FatalReportTest, ShowsCodeAndLocationInPrintedForm) {
  ScriptedKeyboard keys("");
  NullDisplay display;
  Console console(keys, display);
  // A background other than 0 is set first to show that the report switches back to 7 on 0 and
  // does not take over the colours in use.
  console.setBackground(4);
  showFatalReport(console, 62, 301);
  const Screen& s = console.screen();
  std::string row;
  // Exactly 26 cells are read, so the blank after the location is compared too. Each number is
  // printed with a blank on both sides, which gives two blanks after 62 and leaves the cursor in
  // column 27.
  for (int c = 1; c <= 26; ++c) row += static_cast<char>(s.cell(2, c).character);
  EXPECT_EQ(row, "Error 62  at pgm-ctr: 301 ");
  EXPECT_EQ(s.cell(2, 1).background, 0);
  EXPECT_EQ(s.cell(2, 1).foreground, 7);
  EXPECT_EQ(console.cursorColumnNow(), 27);
}

}  // namespace
}  // namespace tle
