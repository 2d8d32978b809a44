// One object, one block: a keyword given twice in one object skips that
// object and names the keyword, the document goes on, and each new object
// (a KVN CCSDS_OMM_VERS line, a JSON array element, a CSV row, an XML omm)
// starts with nothing of the one before. And the epoch's two messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_table.h"
#include "omm/epoch_text.h"
#include "omm/omm_reader.h"
#include "omm/tle_lines.h"
#include "support/temp_dir.h"
#include "trap/error_trap.h"

namespace tle::omm {
namespace {

using tle::testing::TempDir;

// Each object handed over: "+" its name and line 1 for a complete one, "-"
// its shown name and the reason for a skipped one.
struct Handed {
  std::vector<std::string> objects;
  int raised = 0;
};

Handed readDocument(const std::string& bytes) {
  TempDir dir;
  FileTable files;
  Handed handed;
  try {
    files.openFile(1, dir.write("source", bytes), "I");
    readElementMessages(files, 1, [&](ObjectLines&& o) {
      handed.objects.push_back(o.complete ? "+" + o.nameLine.str() + " " + o.line1.str()
                                          : "-" + o.nameLine.str() + " " + skipReason(o));
      return true;
    });
  } catch (const RaisedError& e) {
    handed.raised = e.code;
  }
  files.closeAllFiles();
  return handed;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// Vanguard 1 under another name and catalogue number, its optional numbers
// left out (each form's defaults then show in line 1).
Members vanguard(const std::string& name, const std::string& id) {
  return {{"OBJECT_NAME", name},
          {"EPOCH", "2020-10-13T04:52:48.472320"},
          {"MEAN_MOTION", "10.84869164"},
          {"ECCENTRICITY", ".1845686"},
          {"INCLINATION", "34.2443"},
          {"RA_OF_ASC_NODE", "225.5254"},
          {"ARG_OF_PERICENTER", "162.2516"},
          {"MEAN_ANOMALY", "205.2356"},
          {"NORAD_CAT_ID", id},
          {"ELEMENT_SET_NO", "999"},
          {"REV_AT_EPOCH", "21814"},
          {"MEAN_MOTION_DOT", "-1.6E-7"}};
}

Members plus(Members m, const std::string& key, const std::string& value) {
  m.push_back({key, value});
  return m;
}

Members with(Members m, const std::string& key, const std::string& value) {
  for (auto& [k, v] : m)
    if (k == key) v = value;
  return m;
}

std::string kvnMembers(const Members& m) {
  std::string out;
  for (const auto& [k, v] : m) out += k + " = " + v + "\n";
  return out;
}
std::string kvn(const Members& m) { return "CCSDS_OMM_VERS = 2.0\n" + kvnMembers(m) + "\n"; }

std::string json(const Members& m) {
  std::string out = "{";
  for (const auto& [k, v] : m) out += (out.size() > 1 ? "," : "") + ("\"" + k + "\":\"" + v + "\"");
  return out + "}";
}

std::string xml(const Members& m) {
  std::string out = "<omm><body><segment><data>";
  for (const auto& [k, v] : m) out += "<" + k + ">" + v + "</" + k + ">";
  return out + "</data></segment></body></omm>\n";
}

std::string csv(const std::vector<Members>& rows) {
  std::string out;
  for (const auto& [k, v] : rows.front()) out += (out.empty() ? "" : ",") + k;
  out += "\r\n";
  for (const Members& row : rows) {
    std::string line;
    for (const auto& [k, v] : row) line += (line.empty() ? "" : ",") + v;
    out += line + "\r\n";
  }
  return out;
}

const std::string line1Of5 = "1 00005U          20287.20333880 -.00000016  00000-0  00000-0 0  9999";
const std::string line1Of6 = "1 00006U          20287.20333880 -.00000016  00000-0  00000-0 0  9990";
const std::string line1Of6WithBstar = "1 00006U          20287.20333880 -.00000016  00000-0 -22483-4 0  9994";

TEST(OmmObjectTest, ASecondSetKeepsTheFirstValueAndMarksTheObject) {
  OmmObject o;
  o.set(Keyword::meanMotion, "15.1");
  o.set(Keyword::bstar, "1e-4");
  EXPECT_FALSE(o.givenTwice);
  o.set(Keyword::meanMotion, "");
  o.append(Keyword::meanMotion, "99");  // the second value's text, dropped
  o.set(Keyword::bstar, "2e-4");
  EXPECT_EQ(o.value(Keyword::meanMotion), "15.1");
  EXPECT_EQ(o.value(Keyword::bstar), "1e-4");
  ASSERT_TRUE(o.givenTwice);
  EXPECT_EQ(*o.givenTwice, Keyword::meanMotion);  // the first keyword given again
  // The next keyword's pieces arrive again.
  o.set(Keyword::epoch, "");
  o.append(Keyword::epoch, "2020-");
  o.append(Keyword::epoch, "10-13T04:52:48");
  EXPECT_EQ(o.value(Keyword::epoch), "2020-10-13T04:52:48");
  // replace() is no second giving; clear() starts the next object.
  OmmObject byHand;
  byHand.set(Keyword::inclination, "1");
  byHand.replace(Keyword::inclination, "2");
  EXPECT_FALSE(byHand.givenTwice);
  EXPECT_EQ(byHand.value(Keyword::inclination), "2");
  o.clear();
  EXPECT_FALSE(o.givenTwice);
  EXPECT_TRUE(o.empty());
  o.set(Keyword::meanMotion, "14.2");
  EXPECT_FALSE(o.givenTwice);
  EXPECT_EQ(o.value(Keyword::meanMotion), "14.2");
}

// In every form: the object that gives a keyword twice is skipped with a
// row naming it, under its first name; the objects before and after it
// convert as if it were not there.
TEST(ObjectRulesTest, AKeywordGivenTwiceSkipsItsObjectAndTheDocumentGoesOn) {
  const Members first = vanguard("FIRST", "5");
  const Members last = vanguard("LAST", "6");
  const Members twiceMotion = plus(vanguard("TWICE", "7"), "MEAN_MOTION", "11.0");
  const Members twiceEmpty = plus(vanguard("EMPTY", "7"), "MEAN_MOTION", "");
  struct Case {
    const char* label;
    std::string document;
    std::string skipped;  // the skipped object's row
  } cases[] = {
      // KVN: the second object's lines run on without a CCSDS_OMM_VERS line.
      {"kvn without a version line",
       kvn(first) + "CCSDS_OMM_VERS = 2.0\n" + kvnMembers(vanguard("RUN ON", "7")) +
           kvnMembers(vanguard("SECOND", "8")) + "\n" + kvn(last),
       "-RUN ON (OBJECT_NAME: given twice)"},
      {"kvn", kvn(first) + kvn(twiceMotion) + kvn(last), "-TWICE (MEAN_MOTION: given twice)"},
      {"kvn, the second value empty", kvn(first) + kvn(twiceEmpty) + kvn(last), "-EMPTY (MEAN_MOTION: given twice)"},
      {"json", "[" + json(first) + "," + json(twiceMotion) + "," + json(last) + "]",
       "-TWICE (MEAN_MOTION: given twice)"},
      {"json, a member null",
       "[" + json(first) + ",{\"MEAN_MOTION\":null," + json(vanguard("NULL", "7")).substr(1) + "," + json(last) + "]",
       "-NULL (MEAN_MOTION: given twice)"},
      {"json, the second key escaped",
       "[" + json(first) + "," + json(plus(vanguard("ESCAPED", "7"), "\\u004dEAN_MOTION", "11.0")) + "," + json(last) +
           "]",
       "-ESCAPED (MEAN_MOTION: given twice)"},
      {"xml", "<ndm>" + xml(first) + xml(twiceMotion) + xml(last) + "</ndm>", "-TWICE (MEAN_MOTION: given twice)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Handed handed = readDocument(c.document);
    EXPECT_EQ(handed.raised, 0);
    ASSERT_EQ(handed.objects.size(), 3u);
    EXPECT_EQ(handed.objects[0], "+FIRST " + line1Of5);
    EXPECT_EQ(handed.objects[1], c.skipped);
    EXPECT_EQ(handed.objects[2], "+LAST " + line1Of6);
  }
}

// A CSV header that names a keyword twice gives that keyword twice in
// every row: each row is skipped, by name, and none converts.
TEST(ObjectRulesTest, ACsvHeaderNamingAKeywordTwiceSkipsEveryRow) {
  const Handed handed = readDocument(csv({plus(vanguard("ONE", "5"), "MEAN_MOTION", "10.84869164"),
                                          plus(vanguard("TWO", "6"), "MEAN_MOTION", "10.84869164")}));
  EXPECT_EQ(handed.raised, 0);
  EXPECT_EQ(handed.objects,
            (std::vector<std::string>{"-ONE (MEAN_MOTION: given twice)", "-TWO (MEAN_MOTION: given twice)"}));
  // Named three times, the same; other columns named twice cost nothing.
  const Handed thrice =
      readDocument(csv({plus(plus(plus(vanguard("ONE", "5"), "BSTAR", "1"), "BSTAR", "2"), "BSTAR", "3")}));
  EXPECT_EQ(thrice.objects, std::vector<std::string>{"-ONE (BSTAR: given twice)"});
  const Handed others =
      readDocument(csv({plus(plus(vanguard("ONE", "5"), "CENTER_NAME", "EARTH"), "CENTER_NAME", "X")}));
  EXPECT_EQ(others.objects, std::vector<std::string>{"+ONE " + line1Of5});
}

// What one object gives is never seen in the next: a value the next one
// leaves out takes its default or makes the next one incomplete.
TEST(ObjectRulesTest, NothingOfOneObjectCarriesIntoTheNext) {
  const Members withBstar = plus(vanguard("WITH", "6"), "BSTAR", "-0.22483E-4");
  Members withoutMotion = vanguard("WITHOUT MOTION", "6");
  withoutMotion.erase(withoutMotion.begin() + 2);
  struct Case {
    const char* label;
    std::string document;
  } cases[] = {
      {"kvn", kvn(withBstar) + kvn(vanguard("AFTER", "6")) + kvn(withBstar) + kvn(withoutMotion)},
      {"json", "[" + json(withBstar) + "," + json(vanguard("AFTER", "6")) + "," + json(withBstar) + "," +
                   json(withoutMotion) + "]"},
      {"xml", "<ndm>" + xml(withBstar) + xml(vanguard("AFTER", "6")) + xml(withBstar) + xml(withoutMotion) + "</ndm>"},
      // A row holds every column: empty fields are the values left out.
      {"csv", csv({withBstar, with(with(withBstar, "OBJECT_NAME", "AFTER"), "BSTAR", ""), withBstar,
                   with(with(withBstar, "OBJECT_NAME", "WITHOUT MOTION"), "MEAN_MOTION", "")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Handed handed = readDocument(c.document);
    EXPECT_EQ(handed.raised, 0);
    EXPECT_EQ(handed.objects,
              (std::vector<std::string>{"+WITH " + line1Of6WithBstar, "+AFTER " + line1Of6,
                                        "+WITH " + line1Of6WithBstar, "-WITHOUT MOTION (no MEAN_MOTION)"}));
  }
}

// An epoch that is no date and time of the message's form says so; one of
// that form but of a year a two-digit year cannot stand for says that.
TEST(EpochMessagesTest, TheFormAndTheRangeAreToldApart) {
  const std::string form = "(EPOCH: not a date and time of the form 2026-01-04T03:27:00.000)";
  const std::string range = "(EPOCH: not a date from 1958 to 2057)";
  const std::pair<const char*, const std::string*> cases[] = {
      {"2016-04-17 12:16:35", &form},
      {"2016-04-17", &form},
      {"2016-04-17T12:16:35+00:00", &form},
      {"2016-04-17T12:16:35.000+01:00", &form},
      {"2016-04-17T12:16", &form},
      {"2016-04-17T24:00:00", &form},
      {"2018-02-29T00:00:00", &form},
      {"2018-366T00:00:00", &form},
      {"16-04-17T12:16:35", &form},
      {"2016/04/17T12:16:35", &form},
      {"20160417T121635", &form},
      {"soon", &form},
      {"1957-12-31T23:59:59.999", &range},
      {"2058-01-01T00:00:00", &range},
      {"2057-12-31T23:59:59.9999999", &range},  // rounds into 2058
      {"0001-01-01T00:00:00Z", &range},
      {"9999-365T00:00:00", &range},
  };
  for (const auto& [epoch, reason] : cases) {
    Members m = vanguard("X", "5");
    m[1].second = epoch;
    const Handed one = readDocument(kvn(m));
    ASSERT_EQ(one.objects.size(), 1u) << epoch;
    EXPECT_EQ(one.objects[0], "-X " + *reason) << epoch;
    char out[epochWidth];
    EXPECT_EQ(readEpoch(epoch, out), reason == &form ? EpochReading::notADateAndTime : EpochReading::outsideYears)
        << epoch;
  }
}

}  // namespace
}  // namespace tle::omm
