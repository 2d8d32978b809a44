// Element messages (CSV, XML, JSON, KVN) through the built program: the
// blocks are those of the same objects' two-line sets, skipped objects show
// their red line, and a damaged document keeps the blocks before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

std::string fixture(const std::string& name) { return readAll(std::string(TLE_FIXTURES) + "/omm/" + name); }

// What one run leaves, read into memory, so a test can compare runs after each one's folder has
// gone out of scope in convert().
struct Conversion {
  ProgramResult run;
  std::string orbel;
  std::string source;  // the source file afterwards
};

// Runs the program on one file in a folder of its own. The source is read again after the run, so
// a caller can tell whether the program changed it.
Conversion convert(const std::string& name, const std::string& bytes) {
  TempDir dir;
  dir.write(name, bytes);
  Conversion c;
  c.run = runProgram(dir.path(), {name}, "", 60);
  c.orbel = readAll(dir.file("ORBEL.KEL"));
  c.source = readAll(dir.file(name));
  return c;
}

TEST(ElementMessagesTest, EachCatalogueFormGivesTheBlocksOfItsTwoLineSets) {
  // The two-line sets are converted once and serve as the yardstick; if that run fails, comparing
  // the other forms with it means nothing, hence the ASSERT.
  const Conversion reference = convert("sample.tle", fixture("catalogue-sample-checked.tle"));
  ASSERT_EQ(reference.run.status, 0);
  for (const char* name : {"catalogue-sample.csv", "catalogue-sample.xml", "catalogue-sample.json",
                           "catalogue-sample.kvn", "catalogue-sample-strings.json"}) {
    SCOPED_TRACE(name);
    const std::string source = fixture(name);
    const Conversion c = convert(name, source);
    EXPECT_EQ(c.run.status, 0) << c.run.output;
    EXPECT_NE(c.run.output.find(" Running...  Number of satellites:  490"), std::string::npos) << c.run.output;
    EXPECT_NE(c.run.output.find(" Result in the file ORBEL.KEL"), std::string::npos);
    // Needed beside the status, because a run that skips some objects can still exit with 0.
    EXPECT_EQ(c.run.output.find("Incomplete"), std::string::npos);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both outputs of 490 blocks.
    EXPECT_TRUE(c.orbel == reference.orbel) << "ORBEL.KEL differs from the two-line sets' blocks";
    EXPECT_EQ(c.source, source);  // only read
  }
}

// The catalogue's two-line file pads the name line to 24 columns, which the
// block keeps in its first 14 characters; the name of an element message
// carries no padding, so that line differs by its trailing blanks only.
TEST(ElementMessagesTest, VanguardInCsvAndXmlGivesTheBlockOfItsTwoLineSet) {
  const Conversion reference = convert("vanguard-1.tle", fixture("vanguard-1.tle"));
  std::vector<std::string> expected = crlfLines(reference.orbel);
  ASSERT_EQ(expected.size(), 14u);
  ASSERT_EQ(expected[0], "Satellite: VANGUARD 1    ");
  expected[0] = "Satellite: VANGUARD 1";
  for (const char* name : {"vanguard-1.csv", "vanguard-1.xml"}) {
    SCOPED_TRACE(name);
    const Conversion c = convert(name, fixture(name));
    EXPECT_EQ(c.run.status, 0);
    EXPECT_NE(c.run.output.find("Number of satellites:  1"), std::string::npos);
    EXPECT_EQ(crlfLines(c.orbel), expected);
  }
}

// The first n objects of a catalogue document and the rest of its framing.
std::string firstObjects(const std::string& document, const std::string& end, int n) {
  std::size_t at = 0;
  // Each turn moves just past the next end mark. The document must hold at least n of them: a
  // failed find gives npos, and adding the mark's size wraps round to the start of the document.
  for (int i = 0; i < n; ++i) at = document.find(end, at) + end.size();
  return document.substr(0, at);
}

TEST(ElementMessagesTest, ADamagedDocumentEndsWithErrorAndKeepsTheWholeBlocksBeforeIt) {
  const Conversion reference = convert("sample.tle", fixture("catalogue-sample-checked.tle"));
  const std::vector<std::string> all = crlfLines(reference.orbel);
  const std::vector<std::string> firstThree(all.begin(), all.begin() + 3 * 14);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong-field-count.csv", firstObjects(fixture("catalogue-sample.csv"), "\n", 4) + "ONE,TWO\r\n"},
      {"open-quote.csv", firstObjects(fixture("catalogue-sample.csv"), "\n", 4) + "\"NEVER CLOSED,1"},
      {"cut-short.xml", firstObjects(fixture("catalogue-sample.xml"), "</omm>", 3) + "\n<omm><body><OBJECT_NA"},
      {"syntax.xml", firstObjects(fixture("catalogue-sample.xml"), "</omm>", 3) + "\n<omm></body></omm></ndm>"},
      {"cut-short.json", firstObjects(fixture("catalogue-sample.json"), "},\n", 3) + "{\"OBJECT_NAME\":\"CUT"},
      {"syntax.json", firstObjects(fixture("catalogue-sample.json"), "},\n", 3) + "{\"OBJECT_NAME\" 1}]"},
      {"strings-cut.json", firstObjects(fixture("catalogue-sample-strings.json"), "},\n", 3) + "{"},
      {"no-equals.kvn", firstObjects(fixture("catalogue-sample.kvn"), "\n\n", 3) + "CCSDS_OMM_VERS = 2.0\nBROKEN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion run = convert(c.name, c.bytes);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_NE(run.run.output.find("Number of satellites:  3"), std::string::npos) << run.run.output;
    EXPECT_NE(run.run.output.find(" Error"), std::string::npos) << run.run.output;
    EXPECT_EQ(run.run.output.find("Result in the file"), std::string::npos);
    EXPECT_EQ(crlfLines(run.orbel), firstThree);
    EXPECT_EQ(run.orbel.substr(run.orbel.size() - 4), "\r\n\r\n") << "ends with a whole block";
  }
}

TEST(ElementMessagesTest, AnObjectThatCannotBeATwoLineSetIsSkippedWithARedLine) {
  const std::string csv = fixture("vanguard-1.csv");
  const std::string header = csv.substr(0, csv.find('\n') + 1);
  const std::string row = csv.substr(header.size());
  auto withId = [&](const std::string& id, const std::string& name) {
    std::string r = row;
    r.replace(r.find("VANGUARD 1"), 10, name);
    r.replace(r.find(",U,5,") + 3, 1, id);
    return r + "\n";
  };
  const std::string bytes = header + withId("99999", "LAST FIVE") + withId("100000", "FIRST ALPHA") +
                            withId("339999", "LAST ALPHA") + withId("340000", "TOO FAR") + withId("-1", "NEGATIVE") +
                            withId("x", "UNREADABLE");
  const Conversion c = convert("boundaries.csv", bytes);
  EXPECT_EQ(c.run.status, 0);
  EXPECT_NE(c.run.output.find("Number of satellites:  3"), std::string::npos) << c.run.output;
  for (const char* name : {"TOO FAR", "NEGATIVE", "UNREADABLE"})
    EXPECT_NE(c.run.output.find(std::string("Incomplete elements ") + name + " - next"), std::string::npos) << name;
  const std::vector<std::string> out = crlfLines(c.orbel);
  ASSERT_EQ(out.size(), 3u * 14);
  EXPECT_EQ(out[1], "Catalog number: 99999");
  EXPECT_EQ(out[15], "Catalog number: A0000");
  EXPECT_EQ(out[29], "Catalog number: Z9999");
}

TEST(ElementMessagesTest, AMessageWithOnlySkippedObjectsHasNoElements) {
  const Conversion c = convert("none.json", "[{\"OBJECT_NAME\":\"LONELY\",\"NORAD_CAT_ID\":7}]");
  EXPECT_EQ(c.run.status, 1);
  EXPECT_NE(c.run.output.find("Incomplete elements LONELY - next"), std::string::npos) << c.run.output;
  EXPECT_NE(c.run.output.find("(no EPOCH)"), std::string::npos) << c.run.output;
  EXPECT_NE(c.run.output.find("  Source file not including orbital"), std::string::npos);
  EXPECT_NE(c.run.output.find("  Read as an element message in JSON: 1 object skipped"), std::string::npos)
      << c.run.output;
  EXPECT_EQ(c.orbel, "");
}

// A catalogue number of 0 converts in neither form: a two-line set whose
// catalogue field is "00000" is no set and is passed over, as the rules of
// two-line files have it; the same object in a message is skipped with a
// row that says why. The objects after it convert in both.
TEST(ElementMessagesTest, CatalogueNumberZeroConvertsInNeitherForm) {
  const std::string line1 = "1 00000U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9993\r\n";
  const std::string line2 = "2 00000  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218144\r\n";
  const std::string vanguard = fixture("vanguard-1.tle");
  const Conversion twoLine = convert("zero.tle", "ZERO\r\n" + line1 + line2 + vanguard);
  EXPECT_EQ(twoLine.run.status, 0);
  EXPECT_NE(twoLine.run.output.find("Number of satellites:  1"), std::string::npos) << twoLine.run.output;

  const std::string csv = fixture("vanguard-1.csv");
  const std::string header = csv.substr(0, csv.find('\n') + 1);
  std::string zero = csv.substr(header.size());
  zero.replace(zero.find("VANGUARD 1"), 10, "ZERO");
  zero.replace(zero.find(",U,5,") + 3, 1, "0");
  const Conversion message = convert("zero.csv", header + zero + "\n" + csv.substr(header.size()));
  EXPECT_EQ(message.run.status, 0);
  EXPECT_NE(message.run.output.find("Incomplete elements ZERO - next (NORAD_CAT_ID: out of range)"), std::string::npos)
      << message.run.output;
  EXPECT_NE(message.run.output.find("Number of satellites:  1"), std::string::npos);
  ASSERT_EQ(crlfLines(message.orbel).size(), 14u);
  EXPECT_EQ(crlfLines(message.orbel)[1], "Catalog number: 00005");
  EXPECT_EQ(crlfLines(twoLine.orbel)[1], "Catalog number: 00005");
}

// An epoch of another form than the message's says so, apart from an
// epoch of that form outside the years of two-line sets.
TEST(ElementMessagesTest, AnEpochOfAnotherFormSaysSo) {
  const std::string csv = fixture("vanguard-1.csv");
  const std::string header = csv.substr(0, csv.find('\n') + 1);
  const std::string row = csv.substr(header.size());
  const std::string epoch = "2020-10-13T04:52:48.472320";
  ASSERT_NE(row.find(epoch), std::string::npos);
  auto withEpoch = [&](const std::string& name, const std::string& text) {
    std::string r = row;
    r.replace(r.find(epoch), epoch.size(), text);
    r.replace(r.find("VANGUARD 1"), 10, name);
    return r + "\n";
  };
  const Conversion c =
      convert("epochs.csv", header + withEpoch("BLANK", "2016-04-17 12:16:35") + withEpoch("DATE", "2016-04-17") +
                                withEpoch("OFFSET", "2016-04-17T12:16:35+00:00") +
                                withEpoch("LATE", "2058-01-01T00:00:00") + csv.substr(header.size()));
  EXPECT_EQ(c.run.status, 0);
  std::string shown;
  for (char ch : c.run.output)
    if (ch != '\n') shown += ch;
  for (const char* name : {"BLANK", "DATE", "OFFSET"})
    EXPECT_NE(shown.find(std::string("Incomplete elements ") + name +
                         " - next (EPOCH: not a date and time of the form 2026-01-04T03:27:00.000)"),
              std::string::npos)
        << name << "\n"
        << c.run.output;
  EXPECT_NE(shown.find("Incomplete elements LATE - next (EPOCH: not a date from 1958 to 2057)"), std::string::npos);
  EXPECT_NE(c.run.output.find("Number of satellites:  1"), std::string::npos);
}

// Space-Track's three-line form writes "0 " before each name. The block is
// the one of the same name without it; a "0" not followed by a blank and a
// non-blank stays part of the name.
TEST(ElementMessagesTest, SpaceTrackNameLinesGiveTheBlocksOfTheSameNames) {
  const std::string sample = readAll(std::string(TLE_FIXTURES) + "/catalogue-sample.tle");
  const Conversion reference = convert("sample.tle", sample);
  ASSERT_EQ(reference.run.status, 0);
  std::string marked;
  std::size_t start = 0;
  int names = 0;
  for (std::size_t at; (at = sample.find('\n', start)) != std::string::npos; start = at + 1) {
    const std::string line = sample.substr(start, at + 1 - start);
    const std::size_t next = at + 1;
    const bool beforeLine1 = sample.compare(next, 2, "1 ") == 0;
    if (beforeLine1 && line.rfind("1 ", 0) != 0 && line.rfind("2 ", 0) != 0) {
      marked += "0 ";
      ++names;
    }
    marked += line;
  }
  marked += sample.substr(start);
  ASSERT_EQ(names, 490);
  const Conversion c = convert("sample-3le.txt", marked);
  EXPECT_EQ(c.run.status, 0);
  EXPECT_TRUE(c.orbel == reference.orbel) << "ORBEL.KEL differs from the sample's";

  const std::string line1 = "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\r\n";
  const std::string line2 = "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\r\n";
  struct Case {
    const char* nameLine;
    const char* label;
  } cases[] = {
      {"0 VANGUARD 1", "Satellite: VANGUARD 1"}, {"0  VANGUARD 1", "Satellite: 0  VANGUARD 1"}, {"0", "Satellite: 0"},
      {"0VANGUARD", "Satellite: 0VANGUARD"},     {"00 VANGUARD", "Satellite: 00 VANGUARD"},
  };
  for (const Case& k : cases) {
    const Conversion one = convert("one.tle", std::string(k.nameLine) + "\r\n" + line1 + line2);
    ASSERT_FALSE(crlfLines(one.orbel).empty()) << k.nameLine;
    EXPECT_EQ(crlfLines(one.orbel)[0], k.label) << k.nameLine;
  }
}

}  // namespace
}  // namespace tle
