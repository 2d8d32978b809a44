// What a file lost, told at its end: a row on the screen and a line on
// standard error when sets were skipped, flagged or cut off by the end of
// the file, and with --strict the status 3 for it. A script can tell a
// clean conversion (status 0, standard error empty) from one that lost
// sets, and the nightly job of the README does so as it is written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Set i of the catalogue with line 1 one byte short: "Checksum error ... - next".
std::string wrongLength(long i) {
  std::string set = numberedSet(i);
  const std::size_t line1End = set.find("\r\n", set.find("\r\n") + 2);
  return set.erase(line1End - 1, 1);
}

// Set i with another checksum digit on line 2: converted and flagged.
std::string badChecksum(long i) {
  std::string set = numberedSet(i);
  const std::size_t digit = set.size() - 3;
  set[digit] = set[digit] == '0' ? '1' : '0';
  return set;
}

// Set i cut by the end of the file `into` bytes after the start of its
// line `line` (0 the name line, 1 and 2 the element lines), as a download
// that failed leaves it: no line end after the cut.
std::string cutSet(long i, int line, std::size_t into) {
  const std::string set = numberedSet(i);
  std::size_t start = 0;
  for (int l = 0; l < line; ++l) start = set.find("\r\n", start) + 2;
  return set.substr(0, start + into);
}

const std::string csvHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
    "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
    "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\n";
std::string csvRow(const std::string& name, const std::string& meanMotion) {
  return name + ",1958-002B,2020-10-13T04:52:48.472320," + meanMotion +
         ",.1845686,34.2443,225.5254,162.2516,205.2356,0,U,5,999,21814,-.22483E-4,-1.6E-7,0\n";
}

struct SummaryCase {
  const char* what;
  std::string source;
  long blocks;          // in ORBEL.KEL afterwards
  std::string summary;  // the words after "a.tle: ", empty: no summary
  const char* row;      // a row the screen shows for the lost set, or nullptr
  int status;           // without --strict; with it 3 where this is 0 and a summary is due
  const char* failure;  // a failure line before the summary, or nullptr
};

std::vector<SummaryCase> summaryCases() {
  return {
      {"clean", catalogue(10), 10, "", nullptr, 0, nullptr},
      {"checksum damage", catalogue(3) + wrongLength(3) + catalogue(3, 4) + wrongLength(7) + catalogue(2, 8), 8,
       "8 blocks; 2 sets skipped (checksum)", "Checksum error SAT 0000007 - next", 0, nullptr},
      {"flagged set", catalogue(4) + badChecksum(4) + catalogue(5, 5), 10, "10 blocks; 1 flagged",
       "Checksum error in SAT 0000004 - flagged", 0, nullptr},
      {"cut in line 1", catalogue(10) + cutSet(10, 1, 30), 10, "10 blocks; 1 incomplete at the end",
       "Incomplete elements SAT 0000010 - cut off by the end of the file", 0, nullptr},
      {"cut in line 2", catalogue(10) + cutSet(10, 2, 50), 10, "10 blocks; 1 incomplete at the end",
       "Incomplete elements SAT 0000010 - cut off by the end of the file", 0, nullptr},
      {"cut between sets", catalogue(10), 10, "", nullptr, 0, nullptr},
      {"cut between sets, no last line end", catalogue(10).substr(0, catalogue(10).size() - 2), 10, "", nullptr, 0,
       nullptr},
      {"every kind at once",
       catalogue(2) + wrongLength(2) + badChecksum(3) + catalogue(3, 4) + wrongLength(7) + catalogue(2, 8) +
           cutSet(10, 1, 40),
       8, "8 blocks; 2 sets skipped (checksum), 1 flagged, 1 incomplete at the end",
       "Incomplete elements SAT 0000010 - cut off by the end of the file", 0, nullptr},
      {"element message with a skipped object", csvHeader + csvRow("VANGUARD 1", "10.84869164") + csvRow("LONELY", ""),
       1, "1 block; 1 object skipped (incomplete)", "Incomplete elements LONELY - next (no MEAN_MOTION)", 0, nullptr},
      // Nothing converted: the failure it always was, with what was lost.
      {"only a cut set", cutSet(0, 2, 20), 0, "0 blocks; 1 incomplete at the end",
       "Incomplete elements SAT 0000000 - cut off by the end of the file", 1, "a.tle: no element sets found"},
  };
}

TEST(SummaryTest, TheScreenRowTheStandardErrorLineAndTheStatusWithAndWithoutStrict) {
  for (const SummaryCase& c : summaryCases()) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (strict ? ", --strict" : ""));
      TempDir dir;
      dir.write("a.tle", c.source);
      std::vector<std::string> arguments = {"a.tle"};
      if (strict) arguments.insert(arguments.begin(), "--strict");
      const ProgramResult r = runProgram(dir.path(), arguments);
      ASSERT_FALSE(r.timedOut);

      const bool lost = !c.summary.empty();
      const int expected = strict && lost && c.status == 0 ? 3 : c.status;
      EXPECT_EQ(r.status, expected) << r.output << r.errors;
      EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, c.blocks);

      std::string errors;
      if (c.failure) errors += reportPrefix + c.failure + "\n";
      if (lost) errors += reportPrefix + "a.tle: " + c.summary + "\n";
      EXPECT_EQ(r.errors, errors);

      // The transcript through the pipe holds the screen's rows: the
      // summary row under the file's result, the lost set's own row.
      if (lost) {
        const std::string ending = c.status == 0 ? shown(message::result) : shown(message::noElementsSecond);
        EXPECT_TRUE(contains(r.output, "\n" + ending + "\n  a.tle: " + c.summary + "\n")) << r.output;
      } else {
        const std::string last = "\n" + shown(message::result) + "\n";  // the last row of the screen
        EXPECT_EQ(r.output.rfind(last), r.output.size() - last.size()) << r.output;
        EXPECT_FALSE(contains(r.output, " blocks; ")) << r.output;
      }
      if (c.row) {
        EXPECT_TRUE(contains(r.output, std::string("\n") + c.row + "\n")) << r.output;
      } else {
        EXPECT_FALSE(contains(r.output, "Checksum error")) << r.output;
        EXPECT_FALSE(contains(r.output, "Incomplete elements")) << r.output;
      }
    }
  }
}

// Each file has its own summary, under its own result; --strict asks
// whether any file of the run lost a set.
TEST(SummaryTest, EachFileOfTheCommandLineHasItsOwnSummary) {
  TempDir dir;
  dir.write("a.tle", catalogue(3));
  dir.write("b.tle", catalogue(2) + badChecksum(2));
  dir.write("c.tle", catalogue(4) + cutSet(4, 2, 10));
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "");
    std::vector<std::string> arguments = {"a.tle", "b.tle", "c.tle"};
    if (strict) arguments.insert(arguments.begin(), "--strict");
    const ProgramResult r = runProgram(dir.path(), arguments);
    EXPECT_EQ(r.status, strict ? 3 : 0);
    EXPECT_EQ(r.errors, reportPrefix + "b.tle: 3 blocks; 1 flagged\n" + reportPrefix +
                            "c.tle: 4 blocks; 1 incomplete at the end\n");
    EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, 10);
    EXPECT_TRUE(contains(r.output, shown(message::result) + "\n  b.tle: 3 blocks; 1 flagged\n")) << r.output;
  }
  // --strict alone changes nothing for a clean run, and a failure stays 1.
  EXPECT_EQ(runProgram(dir.path(), {"--strict", "a.tle"}).status, 0);
  const ProgramResult failed = runProgram(dir.path(), {"--strict", "b.tle", "missing.tle"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(contains(failed.errors, "b.tle: 3 blocks; 1 flagged\n")) << failed.errors;
}

// The nightly job of the README, run by bash exactly as it stands there,
// with tle2orbel found on the PATH.
const char* const nightlyJob = R"(tle2orbel -o ORBEL.new active.tle </dev/null >log 2>err
status=$?
if [ "$status" -ne 0 ]; then
  echo "tle2orbel failed (status $status):" >&2
  cat err >&2
  exit 1
elif [ -s err ]; then
  echo "converted, but sets were lost:" >&2
  cat err >&2
  exit 1
fi
mv ORBEL.new ORBEL.KEL
)";

struct JobRun {
  int status = -1;
  std::string said;  // what the job wrote (its standard output and error)
};

// The job runs in dir; the program is found on the PATH as tle2orbel, a
// link to the program under test in a folder of its own.
JobRun runNightlyJob(const TempDir& dir) {
  TempDir bin;
  std::filesystem::create_symlink(std::filesystem::absolute(programPath()), bin.path() / "tle2orbel");
  dir.write("job.sh", nightlyJob);
  const std::string command = "cd '" + dir.path().string() + "' && PATH='" + bin.path().string() +
                              "':\"$PATH\" bash -c \"$(cat job.sh)\" >said.txt 2>&1";
  JobRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.said = readAll(dir.file("said.txt"));
  return run;
}

TEST(NightlyJobTest, TheReadmeScriptTellsACleanCatalogueFromADamagedOne) {
  if (std::system("bash -c true 2>/dev/null") != 0) GTEST_SKIP() << "no bash here";
  {
    SCOPED_TRACE("clean");
    TempDir dir;
    dir.write("active.tle", catalogue(20));
    dir.write("ORBEL.KEL", "yesterday's blocks");
    const JobRun job = runNightlyJob(dir);
    EXPECT_EQ(job.status, 0) << job.said;
    EXPECT_EQ(job.said, "");
    EXPECT_EQ(readAll(dir.file("err")), "");
    EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.KEL")).blocks, 20);
    EXPECT_FALSE(std::filesystem::exists(dir.file("ORBEL.new")));
    EXPECT_TRUE(contains(readAll(dir.file("log")), " Result in the file ORBEL.new\n")) << readAll(dir.file("log"));
  }
  {
    SCOPED_TRACE("damaged: cut by a failed download");
    TempDir dir;
    dir.write("active.tle", catalogue(19) + cutSet(19, 2, 33));
    dir.write("ORBEL.KEL", "yesterday's blocks");
    const JobRun job = runNightlyJob(dir);
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.said, "converted, but sets were lost:\ntle2orbel: active.tle: 19 blocks; 1 incomplete at the end\n");
    EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == "yesterday's blocks");  // kept
    EXPECT_EQ(countBlocksInFile(dir.file("ORBEL.new")).blocks, 19);
  }
  {
    SCOPED_TRACE("missing");
    TempDir dir;
    const JobRun job = runNightlyJob(dir);
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.said, "tle2orbel failed (status 1):\ntle2orbel: active.tle: no such file\n");
  }
}

}  // namespace
}  // namespace tle
