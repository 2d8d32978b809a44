// Element messages of many megabytes through the built program: a huge
// string, name or comment, and nesting millions of levels deep. Memory is
// the peak of the finished process (ru_maxrss, read by wait4); time is
// compared with the same document of a few megabytes in the same test, per
// byte, so that a cost growing faster than the size shows whatever the
// machine's speed. The files are written piece by piece; the test never
// holds them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "document_builder.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;
using namespace tle::testing::documents;

constexpr long flatKilobytes = 8 * 1024;
constexpr long deepKilobytes = 16 * 1024;
constexpr long long megabyte = 1 << 20;

struct LargeRun {
  ProgramResult result;
  std::string orbel;
  double seconds = 0;
};

// The run's time is the least of three runs: a busy machine slows some
// runs, never speeds one up.
LargeRun convertPieces(const TempDir& dir, const std::string& name, const std::vector<Piece>& pieces) {
  writePieces(dir.file(name), pieces);
  LargeRun r;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    r.result = runProgram(dir.path(), {name}, "", 240);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || seconds < r.seconds) r.seconds = seconds;
  }
  r.orbel = readAll(dir.file("ORBEL.KEL"));
  std::filesystem::remove(dir.file(name));
  return r;
}

std::string blocksOf(const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<Object> objects;
  for (const std::string& n : names) objects.push_back(vanguard(n));
  const LargeRun r = convertPieces(dir, "reference.csv", {{document(Form::csv, objects)}});
  EXPECT_EQ(r.result.status, 0) << r.result.output;
  return r.orbel;
}

// The document of FIRST, an object whose `key` has `filler` repeated
// `times` times, and LAST.
std::vector<Piece> withLongValue(Form f, const std::string& key, const std::string& filler, long long times) {
  const std::string marker = "@@LONG@@";
  Object middle = vanguard("MIDDLE");
  if (key == "OBJECT_NAME") {
    middle = with(middle, key, marker);
  } else {
    middle.insert(middle.begin() + 1, {key, marker});
  }
  std::string text = head(f, vanguard("FIRST")) + objectText(f, vanguard("FIRST"), true) +
                     objectText(f, middle, false) + objectText(f, vanguard("LAST"), false) + tail(f);
  if (f == Form::csv && key != "OBJECT_NAME") {
    // The extra column: in the header and in every row.
    std::string withColumn;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
      std::string line = text.substr(start, at - start);
      if (start == 0) {
        line = "OBJECT_NAME," + key + line.substr(line.find(','));
      } else if (line.find(marker) == std::string::npos) {
        line = line.substr(0, line.find(',')) + "," + line.substr(line.find(','));
      }
      withColumn += line + "\r\n";
    }
    text = withColumn;
  }
  const std::size_t at = text.find(marker);
  return {{text.substr(0, at)}, {filler, times}, {text.substr(at + marker.size())}};
}

TEST(LargeDocumentsTest, A200MegabyteStringInAnUnknownJsonKeyCostsNoMemory) {
  TempDir dir;
  const LargeRun r = convertPieces(dir, "junk.json", withLongValue(Form::json, "USER_JUNK", "a", 200 * megabyte));
  ASSERT_FALSE(r.result.timedOut);
  EXPECT_EQ(r.result.status, 0) << r.result.output;
  EXPECT_TRUE(r.orbel == blocksOf(dir, {"FIRST", "MIDDLE", "LAST"}));
  if (memoryMeasured()) {
    EXPECT_LE(r.result.peakKilobytes, flatKilobytes);
  }
  std::cout << "200 MB JSON string: " << r.seconds << " s, " << r.result.peakKilobytes << " kB\n";

  // Under a limit of 100 MB of address space, as `ulimit -v 100000` sets
  // it, the same document converts the same.
  if (!memoryMeasured()) return;  // the sanitizers reserve far more
  writePieces(dir.file("junk.json"), withLongValue(Form::json, "USER_JUNK", "a", 200 * megabyte));
  RunSettings limited;
  limited.arguments = {"junk.json"};
  limited.seconds = 240;
  limited.inChild = [] {
    const rlimit limit{100000 * 1024, 100000 * 1024};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  const ProgramResult underLimit = runProgram(dir.path(), limited);
  EXPECT_EQ(underLimit.status, 0) << underLimit.output;
  EXPECT_FALSE(underLimit.signalled);
  const std::string blocks = readAll(dir.file("ORBEL.KEL"));
  EXPECT_TRUE(blocks == blocksOf(dir, {"FIRST", "MIDDLE", "LAST"}));
}

// A name of 100 MB in each form skips its object, in flat memory and in
// time that grows with the size, not faster.
TEST(LargeDocumentsTest, A100MegabyteNameSkipsItsObjectInLinearTime) {
  TempDir dir;
  const std::string expected = blocksOf(dir, {"FIRST", "LAST"});
  for (Form f : allForms) {
    SCOPED_TRACE(formName(f));
    const std::string name = std::string("name.") + formName(f);
    const LargeRun small = convertPieces(dir, name, withLongValue(f, "OBJECT_NAME", "N", 4 * megabyte));
    const LargeRun big = convertPieces(dir, name, withLongValue(f, "OBJECT_NAME", "N", 100 * megabyte));
    for (const LargeRun* r : {&small, &big}) {
      ASSERT_FALSE(r->result.timedOut);
      EXPECT_EQ(r->result.status, 0) << r->result.output;
      EXPECT_NE(r->result.output.find("(OBJECT_NAME: too long)"), std::string::npos) << r->result.output;
      EXPECT_TRUE(r->orbel == expected);
      if (memoryMeasured()) {
        EXPECT_LE(r->result.peakKilobytes, flatKilobytes);
      }
    }
    EXPECT_LE(big.seconds / 100, 1.5 * small.seconds / 4)
        << small.seconds << " s for 4 MB, " << big.seconds << " s for 100 MB";
    std::cout << formName(f) << " name: 4 MB " << small.seconds << " s, 100 MB " << big.seconds << " s, "
              << big.result.peakKilobytes << " kB\n";
  }
}

// Comments, processing instructions and CDATA of many megabytes: the
// objects around them convert, in flat memory and linear time.
TEST(LargeDocumentsTest, A16MegabyteXmlCommentPassesInLinearTime) {
  TempDir dir;
  const std::string expected = blocksOf(dir, {"FIRST", "LAST"});
  auto document = [](const std::string& open, const std::string& close, long long size) {
    return std::vector<Piece>{
        {head(Form::xml, vanguard("FIRST")) + objectText(Form::xml, vanguard("FIRST"), true) + open},
        {"c", size},
        {close + objectText(Form::xml, vanguard("LAST"), false) + tail(Form::xml)}};
  };
  struct Case {
    const char* label;
    std::string open, close;
  } cases[] = {{"comment", "<!--", "-->"}, {"instruction", "<?note ", "?>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LargeRun small = convertPieces(dir, "long.xml", document(c.open, c.close, 4 * megabyte));
    const LargeRun big = convertPieces(dir, "long.xml", document(c.open, c.close, 16 * megabyte));
    for (const LargeRun* r : {&small, &big}) {
      ASSERT_FALSE(r->result.timedOut);
      EXPECT_EQ(r->result.status, 0) << r->result.output;
      EXPECT_TRUE(r->orbel == expected);
      if (memoryMeasured()) {
        EXPECT_LE(r->result.peakKilobytes, flatKilobytes);
      }
    }
    EXPECT_LE(big.seconds / 16, 1.5 * small.seconds / 4)
        << small.seconds << " s for 4 MB, " << big.seconds << " s for 16 MB";
    std::cout << c.label << ": 4 MB " << small.seconds << " s, 16 MB " << big.seconds << " s, "
              << big.result.peakKilobytes << " kB\n";
  }
}

// Two million levels of nesting end the file with " Error " once they pass
// what any element message nests, keeping the block before them.
TEST(LargeDocumentsTest, TwoMillionLevelsOfNestingEndTheFileInFlatMemory) {
  TempDir dir;
  const std::string expected = blocksOf(dir, {"FIRST"});
  const long long levels = 2000000;
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
  } cases[] = {
      {"deep.xml",
       {{head(Form::xml, vanguard("FIRST")) + objectText(Form::xml, vanguard("FIRST"), true)},
        {"<level>", levels},
        {"</level>", levels},
        {tail(Form::xml)}}},
      {"deep.json",
       {{head(Form::json, vanguard("FIRST")) + objectText(Form::json, vanguard("FIRST"), true) + ",{\"DEEP\":"},
        {"[", levels},
        {"]", levels},
        {"}" + tail(Form::json)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LargeRun r = convertPieces(dir, c.name, c.pieces);
    ASSERT_FALSE(r.result.timedOut);
    EXPECT_EQ(r.result.status, 1) << r.result.output;
    EXPECT_NE(r.result.output.find("\n Error\n"), std::string::npos) << r.result.output;
    EXPECT_TRUE(r.orbel == expected);
    if (memoryMeasured()) {
      EXPECT_LE(r.result.peakKilobytes, deepKilobytes);
    }
    std::cout << c.name << ": " << r.seconds << " s, " << r.result.peakKilobytes << " kB\n";
  }
}

// A million distinct element names, or attribute names, each of which the
// XML parser would keep: the file ends with its own reason once they pass
// the reader's bound, the block before them kept, in flat memory.
TEST(LargeDocumentsTest, AMillionDistinctXmlNamesEndTheFileInFlatMemory) {
  TempDir dir;
  const std::string expected = blocksOf(dir, {"FIRST"});
  const int names = 1000000;
  for (const char* kind : {"elements", "attributes"}) {
    SCOPED_TRACE(kind);
    {
      std::ofstream out(dir.file("names.xml"), std::ios::binary);
      out << head(Form::xml, vanguard("FIRST")) << objectText(Form::xml, vanguard("FIRST"), true) << "<names>";
      std::string piece;
      for (int i = 0; i < names; ++i) {
        piece += std::string(kind)[0] == 'e' ? "<n" + std::to_string(i) + "/>" : "<n a" + std::to_string(i) + "=\"\"/>";
        if (piece.size() > 65536) out << piece, piece.clear();
      }
      out << piece << "</names>" << objectText(Form::xml, vanguard("LAST"), false) << tail(Form::xml);
    }
    const ProgramResult r = runProgram(dir.path(), {"names.xml"}, "", 240);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("\n Error\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("more distinct names than 1 MiB holds"), std::string::npos) << r.output;
    EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == expected);
    if (memoryMeasured()) {
      EXPECT_LE(r.peakKilobytes, flatKilobytes);
    }
    std::cout << kind << ": " << r.peakKilobytes << " kB\n";
  }
}

}  // namespace
}  // namespace tle
