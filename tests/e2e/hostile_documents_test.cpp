// Element messages as producers and careless hands make them, through the
// built program: byte-order marks, numbers that fit no column, quoted CSV
// fields, KVN comments and units, CSV headers of thousands of columns. Each
// row is checked for its status, the rows it shows, the blocks it keeps
// and the program's peak memory (ru_maxrss of the finished process). The
// documents of many megabytes are in hostile_large_documents_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document_builder.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
using namespace tle::testing::documents;

constexpr long maxKilobytes = 8 * 1024;

struct DocumentRun {
  ProgramResult result;
  std::string orbel;
};

DocumentRun convertFile(const std::string& name, const std::string& bytes) {
  TempDir dir;
  dir.write(name, bytes);
  DocumentRun r;
  r.result = runProgram(dir.path(), {name}, "", 60);
  r.orbel = readAll(dir.file("ORBEL.KEL"));
  return r;
}

// The blocks of these Vanguard objects, as a plain CSV document gives them.
std::string blocksOf(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::vector<Object> objects;
  for (const std::string& n : names) objects.push_back(vanguard(n));
  const DocumentRun r = convertFile("reference.csv", document(Form::csv, objects));
  EXPECT_EQ(r.result.status, 0) << r.result.output;
  return r.orbel;
}

// The transcript without its line ends: a row that continues on the next
// one reads as one text.
std::string joined(const std::string& transcript) {
  std::string out;
  for (char c : transcript)
    if (c != '\n') out += c;
  return out;
}

// The skip row of `name` names `keyword` (followed by ":" or, when the
// keyword is missing, preceded by "no ").
::testing::AssertionResult skipNames(const std::string& transcript, const std::string& name,
                                     const std::string& reason) {
  const std::string all = joined(transcript);
  const std::size_t at = all.find("Incomplete elements " + name + " - next");
  if (at == std::string::npos) return ::testing::AssertionFailure() << "no skip row for " << name;
  const std::size_t next = all.find("Incomplete elements ", at + 1);
  const std::size_t found = all.find(reason, at);
  if (found == std::string::npos || found > next)
    return ::testing::AssertionFailure() << "the skip row of " << name << " does not say " << reason << ": "
                                         << all.substr(at, 120);
  return ::testing::AssertionSuccess();
}

struct Row {
  std::string label;
  std::string fileName;
  std::string bytes;
  int status;
  std::vector<std::string> shown;       // texts the transcript holds
  std::vector<std::string> blockNames;  // the blocks kept, as a plain document of these objects gives them
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.label; }

std::vector<Row> rows() {
  std::vector<Row> out;
  const std::string bom = "\xEF\xBB\xBF";
  for (Form f : allForms) {
    const std::string form = formName(f);
    out.push_back({"ByteOrderMark_" + form,
                   "bom." + form,
                   bom + document(f, {vanguard("FIRST"), vanguard("SECOND")}),
                   0,
                   {" Result in the file ORBEL.KEL"},
                   {"FIRST", "SECOND"}});
  }
  // CSV: quoted fields holding commas, doubled quotes and CR LF, in a known
  // column and in one the converter does not read; a name with a line end
  // in it skips its object.
  {
    Object first = vanguard("VANGUARD, \"ONE\"");
    first.push_back({"COMMENT_TEXT", "two\r\nlines, \"quoted\""});
    Object second = vanguard("TWO\r\nLINES");
    second.push_back({"COMMENT_TEXT", ""});
    Object third = vanguard("THIRD");
    third.push_back({"COMMENT_TEXT", ",,,"});
    out.push_back({"CsvQuotedFields",
                   "quoted.csv",
                   document(Form::csv, {first, second, third}),
                   0,
                   {"Incomplete elements TWO - next (OBJECT_NAME: a line end in it)", "Number of satellites:  2"},
                   {"VANGUARD, \"ONE\"", "THIRD"}});
  }
  // KVN: COMMENT lines, units after numbers, blank lines and unknown keys.
  {
    std::string kvn = "CCSDS_OMM_VERS = 2.0\nCOMMENT produced = by hand, with [units]\nCREATION_DATE = 2020-10-13\n";
    for (const auto& [k, v] : vanguard("WITH UNITS")) {
      const bool angle = k == "INCLINATION" || k == "RA_OF_ASC_NODE" || k == "ARG_OF_PERICENTER" || k == "MEAN_ANOMALY";
      kvn += "COMMENT " + k + "\n" + k + " = " + v +
             (angle                ? " [deg]"
              : k == "MEAN_MOTION" ? " [rev/day]"
                                   : "") +
             "\n\n";
    }
    out.push_back({"KvnCommentsAndUnits", "units.kvn", kvn, 0, {" Result in the file ORBEL.KEL"}, {"WITH UNITS"}});
  }
  // CSV: 6,000 columns the converter does not read, after the keywords
  // (the form is told by the first names of the header).
  {
    std::string header, blanks;
    for (int i = 0; i < 6000; ++i) header += "USER_DEFINED_" + std::to_string(i) + ",", blanks += ",";
    const std::string plain = document(Form::csv, {vanguard("WIDE ONE"), vanguard("WIDE TWO")});
    std::string wide;
    std::size_t start = 0;
    for (std::size_t at; (at = plain.find("\r\n", start)) != std::string::npos; start = at + 2) {
      const std::string line = plain.substr(start, at - start);
      wide += line + "," + (start == 0 ? header : blanks);
      wide.pop_back();
      wide += "\r\n";
    }
    out.push_back({"CsvSixThousandExtraColumns",
                   "wide.csv",
                   wide,
                   0,
                   {" Result in the file ORBEL.KEL"},
                   {"WIDE ONE", "WIDE TWO"}});
  }
  // A keyword given twice in one object: that object is skipped with a
  // row naming the keyword, the objects around it convert. In KVN the
  // usual way is a message whose CCSDS_OMM_VERS line was lost, so that two
  // objects run together; in CSV a header naming a keyword twice gives it
  // twice in every row.
  {
    const Object twice = [] {
      Object o = vanguard("TWICE");
      o.push_back({"MEAN_MOTION", "11.0"});
      return o;
    }();
    for (Form f : {Form::json, Form::xml, Form::kvn}) {
      const std::string form = formName(f);
      out.push_back({"KeywordTwice_" + form,
                     "twice." + form,
                     head(f, vanguard("FIRST")) + objectText(f, vanguard("FIRST"), true) + objectText(f, twice, false) +
                         objectText(f, vanguard("LAST"), false) + tail(f),
                     0,
                     {"Incomplete elements TWICE - next (MEAN_MOTION: given twice)", "Number of satellites:  2"},
                     {"FIRST", "LAST"}});
    }
    std::string runOn = objectText(Form::kvn, vanguard("SECOND"), false);
    runOn.erase(0, runOn.find('\n') + 1);  // its CCSDS_OMM_VERS line
    out.push_back({"KvnVersionLineLost",
                   "run-on.kvn",
                   objectText(Form::kvn, vanguard("FIRST"), true) + objectText(Form::kvn, vanguard("RUN ON"), false) +
                       runOn + objectText(Form::kvn, vanguard("LAST"), false),
                   0,
                   {"Incomplete elements RUN ON - next (OBJECT_NAME: given twice)", "Number of satellites:  2"},
                   {"FIRST", "LAST"}});
    Object second = twice;
    second[0].second = "TWICE TOO";
    out.push_back({"KeywordTwice_csv",
                   "twice.csv",
                   document(Form::csv, {twice, second}),
                   1,
                   {"Incomplete elements TWICE - next (MEAN_MOTION: given twice)",
                    "Incomplete elements TWICE TOO - next (MEAN_MOTION: given twice)",
                    "Read as an element message in CSV: 2 objects skipped"},
                   {}});
  }
  return out;
}

class HostileDocumentsTest : public ::testing::TestWithParam<Row> {};

TEST_P(HostileDocumentsTest, ConvertsWhatItCanAndSaysWhatItSkips) {
  const Row& row = GetParam();
  const DocumentRun r = convertFile(row.fileName, row.bytes);
  ASSERT_FALSE(r.result.timedOut);
  EXPECT_EQ(r.result.status, row.status) << r.result.output;
  for (const std::string& text : row.shown) EXPECT_NE(joined(r.result.output).find(text), std::string::npos) << text;
  EXPECT_TRUE(r.orbel == blocksOf(row.blockNames)) << r.orbel;
  if (memoryMeasured()) {
    EXPECT_LE(r.result.peakKilobytes, maxKilobytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, HostileDocumentsTest, ::testing::ValuesIn(rows()),
                         [](const auto& param) { return param.param.label; });

// A number that cannot be written in its columns (beyond any range, not a
// number, hundreds of digits) skips its object, names its keyword, and the
// document goes on: in each form, for each numeric keyword.
TEST(HostileNumbersTest, EachNumericKeywordSkipsItsObjectByName) {
  struct Bad {
    const char* label;
    std::string value;
    const char* fault;
  } bads[] = {
      {"huge", "1e999999", "out of range"},
      {"nan", "NaN", "not a number"},
      {"digits", "1" + std::string(399, '0'), "too long"},
  };
  // Seven keywords a document, so that the rows stay on one screen.
  for (Form f : allForms) {
    for (const Bad& bad : bads) {
      for (std::size_t first = 0; first < numericKeywords.size(); first += 7) {
        SCOPED_TRACE(std::string(formName(f)) + " " + bad.label + " from " + numericKeywords[first]);
        const std::size_t last = std::min(numericKeywords.size(), first + 7);
        std::vector<Object> objects;
        for (std::size_t i = first; i < last; ++i)
          objects.push_back(with(vanguard("X" + std::to_string(i)), numericKeywords[i], bad.value));
        objects.push_back(vanguard("GOOD"));
        const DocumentRun r = convertFile(std::string("bad.") + formName(f), document(f, objects));
        EXPECT_EQ(r.result.status, 0) << r.result.output;
        for (std::size_t i = first; i < last; ++i)
          EXPECT_TRUE(
              skipNames(r.result.output, "X" + std::to_string(i), "(" + numericKeywords[i] + ": " + bad.fault + ")"));
        EXPECT_TRUE(r.orbel == blocksOf({"GOOD"}));
        if (memoryMeasured()) {
          EXPECT_LE(r.result.peakKilobytes, maxKilobytes);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tle
