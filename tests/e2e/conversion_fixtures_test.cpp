// Small source files through the built program: what the user sees and
// what "ORBEL.KEL" receives.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// Takes what follows the 11 characters of the label up to the CR LF, so a flag written after the
// name counts as part of it. Repeated names are kept, in file order.
std::vector<std::string> satelliteLines(const std::string& output) {
  std::vector<std::string> names;
  for (std::size_t at = output.find("Satellite: "); at != std::string::npos; at = output.find("Satellite: ", at + 1))
    names.push_back(output.substr(at + 11, output.find("\r\n", at) - at - 11));
  return names;
}

// The count as the running line shows it at the end.
std::string shownCount(const std::string& transcript) {
  // The search runs backwards, because the transcript can hold the running line many times and the
  // last showing carries the final count.
  const std::string label = message::running + " ";
  std::size_t at = transcript.rfind(label);
  // A transcript without a running line gives "", which differs from a shown count of 0.
  if (at == std::string::npos) return "";
  at += label.size();
  // The digits end at a space or a line feed. If neither follows, the rest of the transcript is
  // taken.
  return transcript.substr(at, transcript.find_first_of(" \n", at) - at);
}

// The status, names and count must match exactly, so an extra or missing block fails. The two
// lists of texts are looser: each entry has to occur somewhere, in whatever order, and an empty
// list checks nothing.
struct FixtureCase {
  const char* file;
  int status;
  std::vector<std::string> names;        // the "Satellite: " lines in order
  std::vector<std::string> outputLines;  // lines "ORBEL.KEL" must hold (CR LF added)
  std::vector<std::string> screenTexts;  // texts the transcript must hold
  std::string count;                     // the final count on the running line
};

// GoogleTest finds this overload by the argument's type and prints the file name for a failing
// case, where it would otherwise dump the bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, ConvertsAsAUserExpects) {
  const FixtureCase& c = GetParam();
  TempDir dir;
  const std::string source = readAll(std::string(TLE_FIXTURES) + "/sets/" + c.file);
  // The source is copied under one fixed name into a fresh folder, so cases share no ORBEL.KEL.
  dir.write("src.tle", source);
  ProgramResult r = runProgram(dir.path(), {"src.tle"});
  const std::string output = readAll(dir.file("ORBEL.KEL"));
  EXPECT_EQ(r.status, c.status) << r.output;
  EXPECT_EQ(satelliteLines(output), c.names);
  // The added CR LF ties the text to the end of a line, so trailing characters are caught. The
  // start is not tied.
  for (const std::string& line : c.outputLines)
    EXPECT_NE(output.find(line + "\r\n"), std::string::npos) << "missing line: " << line;
  for (const std::string& text : c.screenTexts)
    EXPECT_NE(r.output.find(text), std::string::npos) << "missing on screen: " << text << "\n" << r.output;
  EXPECT_EQ(shownCount(r.output), c.count) << r.output;
  EXPECT_EQ(readAll(dir.file("src.tle")), source);  // only read
}

// Appended to the names of the flagged sets below, because satelliteLines returns everything up to
// the CR LF.
const std::string flag = "         (checksum error 2-L)";

INSTANTIATE_TEST_SUITE_P(
    Sources, FixtureTest,
    ::testing::Values(
        FixtureCase{"names.tle", 0, {"COSMOS 2251 DE", "NOAA 15", "DEB"}, {}, {shown(message::result)}, "3"},
        FixtureCase{"damaged.tle",
                    0,
                    {"BAD LINE 1" + flag, "BAD LINE 2" + flag, "AFTER GAPS", "LAST"},
                    {},
                    {"Checksum error LONG LINE 1 - next", "Checksum error in BAD LINE 1 - flagged",
                     "Checksum error in BAD LINE 2 - flagged"},
                    "4"},
        FixtureCase{"lf-only.tle", 0, {"FIRST", "SECOND"}, {}, {}, "2"},
        FixtureCase{"ends-with-crlf.tle", 0, {"ONLY"}, {}, {}, "1"},
        FixtureCase{
            "decay-overflow.tle", 1, {"GOOD"}, {"Checksum:              294", ""}, {shown(message::error) + "\n"}, "1"},
        FixtureCase{"end-mark-in-line.tle", 1, {"GOOD"}, {}, {shown(message::error) + "\n"}, "1"},
        FixtureCase{"end-mark-after-line.tle", 0, {"GOOD"}, {}, {shown(message::result)}, "1"},
        FixtureCase{"edges.tle",
                    0,
                    {"EPOCH 1900S", "EPOCH BLANKS", "NEGATIVE DECAY", "ZERO DECAY", "FAST", "DECAY 1/32", "DECAY BIG"},
                    {"Epoch time:       98365.50000000", "Epoch time:       99012.50000000",
                     "Decay rate:   -1.2339E-005 rev/day^2", "Decay rate:    9.9999E-009 rev/day^2",
                     "Mean motion:%123456.5  rev/day", "Decay rate:     3.125E-002 rev/day^2",
                     "Decay rate:    .1234567835 rev/day^2"},
                    {},
                    "7"},
        FixtureCase{"bare-two-line.tle", 0, {"00005", "11111", "22222"}, {"Catalog number: 11111"}, {}, "3"},
        FixtureCase{
            "alpha5.tle", 0, {"NEW OBJECT", "LAST ONE"}, {"Catalog number: A0001", "Catalog number: Z9999"}, {}, "2"}),
    [](const ::testing::TestParamInfo<FixtureCase>& testCase) {
      // GoogleTest accepts only letters, digits and underscores here, so "lf-only.tle" becomes
      // "lf_only_tle". The names must also stay unique after this, so two files must not differ in
      // punctuation alone.
      std::string name = testCase.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FixtureRunTest, TwoFilesInOneRunAppendWithTheCountRestarting) {
  TempDir dir;
  dir.write("a.tle", readAll(std::string(TLE_FIXTURES) + "/sets/names.tle"));
  dir.write("b.tle", readAll(std::string(TLE_FIXTURES) + "/sets/lf-only.tle"));
  // With no argument the file names come from the typed input: y after the first file leads to
  // another name, n ends the run.
  ProgramResult r = runProgram(dir.path(), {}, "a.tle\ny\nb.tle\nn\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(satelliteLines(readAll(dir.file("ORBEL.KEL"))),
            (std::vector<std::string>{"COSMOS 2251 DE", "NOAA 15", "DEB", "FIRST", "SECOND"}));
  // The second file must end at 2, not 5, although its blocks follow the first file's three in
  // ORBEL.KEL. The line feed in the searched text makes sure the whole number is compared.
  EXPECT_NE(r.output.find(message::running + " 3\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(message::running + " 2\n"), std::string::npos) << r.output;
}

TEST(FixtureRunTest, TheWorkedExampleByteForByte) {
  TempDir dir;
  dir.write("iss.tle", readAll(std::string(TLE_FIXTURES) + "/worked-example.tle"));
  ProgramResult r = runProgram(dir.path(), {"iss.tle"});
  EXPECT_EQ(r.status, 0);
  // Comparing the complete files also covers spacing, line ends and anything after the last block,
  // which the searches in the cases above can miss.
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), readAll(std::string(TLE_FIXTURES) + "/worked-example.kel"));
}

}  // namespace
}  // namespace tle
