/*
 * Writes byte sequences to a temporary file, reads them back as fields and checks both the fields
 * and the code that reading ends with. A table of cases drives one parameterized test through
 * readFields, which hands back the whole outcome at once. The tests after the table call FileTable
 * themselves, because they check what atEndOfFile answers between reads or what a repeated read
 * does.
 */
#include "files/field_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_table.h"
#include "read_fields.h"
#include "support/raised_code.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::raisedCode;
using testing::readFields;
using testing::ReadOutcome;
using testing::TempDir;

// The fields are those delivered before reading stopped, so they count even when endCode is not 0.
// For "ISS\r\n1 25544" the row expects ISS and then 62, because the second field meets the end of
// the file before any line end.
struct ReaderCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
  int endCode;
};
// GoogleTest finds this by the namespace of its argument, so it must stay beside ReaderCase.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.what; }

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, DeliversTheFieldsOfTheFile) {
  const ReaderCase& c = GetParam();
  TempDir dir;
  ReadOutcome out = readFields(dir.write("source.tle", c.bytes));
  EXPECT_EQ(out.fields, c.fields) << c.what;
  EXPECT_EQ(out.endCode, c.endCode) << c.what;
}

const std::string line300(300, 'X');

// Line ends are not alike: "A\r\n\r\nB\r\n" gives an empty field between A and B, while "A\n\nB\n"
// gives none. Literals with \x1A are split before a digit, since a hex escape takes in every hex
// digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    ByteSequences, ReaderTest,
    ::testing::Values(
        ReaderCase{"CR LF lines", "ISS\r\n1 25544U\r\n", {"ISS", "1 25544U"}, 0},
        ReaderCase{"bare LF lines", "ISS\n1 25544U\n", {"ISS", "1 25544U"}, 0},
        ReaderCase{"bare CR lines", "ISS\r1 25544U\r", {"ISS", "1 25544U"}, 0},
        ReaderCase{"empty CR LF line is an empty field", "A\r\n\r\nB\r\n", {"A", "", "B"}, 0},
        ReaderCase{"empty LF lines vanish", "A\n\nB\n", {"A", "B"}, 0},
        ReaderCase{"LF CR counts as one line end", "A\n\rB\n", {"A", "B"}, 0},
        ReaderCase{"text ending in an empty CR LF line", "A\r\n\r\n", {"A", ""}, 0},
        ReaderCase{"leading blanks go, trailing stay", "   ABC  \r\n", {"ABC  "}, 0},
        ReaderCase{"a leading TAB stays", "\tABC\r\n", {"\tABC"}, 0},
        ReaderCase{"comma splits a line", "SL-16 R/B, DEB\r\n", {"SL-16 R/B", "DEB"}, 0},
        ReaderCase{"quotes hold commas and line ends", "\"SL-16 R/B, DEB\"\r\nX\r\n", {"SL-16 R/B, DEB", "X"}, 0},
        ReaderCase{"quote then blanks, TABs and a comma", "\"A\" \t,B\r\n", {"A", "B"}, 0},
        ReaderCase{"quote then other text", "\"A\"B\r\n", {"A", "B"}, 0},
        ReaderCase{"quoted CR LF inside", "\"A\r\nB\"\r\n", {"A\r\nB"}, 0},
        ReaderCase{"unclosed quote reaches the end", "\"ABC\r\n", {}, 62},
        ReaderCase{"300-byte line: 255 then 45", line300 + "\r\n", {line300.substr(0, 255), line300.substr(255)}, 0},
        ReaderCase{"^Z inside a line",
                   "ISS\r\n1 255\x1A"
                   "44\r\n",
                   {"ISS"},
                   62},
        ReaderCase{"^Z right after a line end",
                   "ISS\r\n\x1A"
                   "1 25544\r\n",
                   {"ISS"},
                   0},
        ReaderCase{"last line without a line end", "ISS\r\n1 25544", {"ISS"}, 62}, ReaderCase{"empty file", "", {}, 0},
        ReaderCase{"only blanks", "    ", {}, 62}, ReaderCase{"only commas", ",,,", {"", "", ""}, 0},
        ReaderCase{"exactly 128 bytes ending in CR LF",
                   std::string(126, 'A') + "\r\n",
                   {std::string(126, 'A').substr(0, 255)},
                   0}),
    testing::testNameOfRow);

TEST(ReaderTest, AFileOfExactly128BytesEndsAfterItsLastField) {
  TempDir dir;
  // 60 + 2 + 64 + 2 makes the 128 bytes.
  std::string bytes = std::string(60, 'A') + "\r\n" + std::string(64, 'B') + "\r\n";
  ASSERT_EQ(bytes.size(), 128u);
  FileTable files;
  files.openFile(1, dir.write("f", bytes), "I");
  EXPECT_EQ(files.readField(1).str(), std::string(60, 'A'));
  EXPECT_FALSE(files.atEndOfFile(1));
  EXPECT_EQ(files.readField(1).str(), std::string(64, 'B'));
  EXPECT_TRUE(files.atEndOfFile(1));
}

TEST(ReaderTest, TheEndMarkIsMetAgainByEveryLaterRead) {
  TempDir dir;
  FileTable files;
  files.openFile(1, dir.write("f", "AB\x1A"), "I");
  // No line end or comma comes between AB and the mark, so the field is unfinished and AB is not
  // delivered. The second read must not step past the mark, and atEndOfFile then answers true
  // without raising.
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 62);
  EXPECT_EQ(raisedCode([&] { files.readField(1); }), 62);
  EXPECT_TRUE(files.atEndOfFile(1));
}

TEST(ReaderTest, FieldsAcrossManyBlocks) {
  TempDir dir;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 500; ++i) {
    expected.push_back("line " + std::to_string(i));
    // Odd lines end in two bytes and even ones in one, so line ends fall at shifting places in the
    // 4640 bytes.
    bytes += expected.back() + (i % 2 ? "\r\n" : "\n");
  }
  ReadOutcome out = readFields(dir.write("f", bytes));
  EXPECT_EQ(out.fields, expected);
  EXPECT_EQ(out.endCode, 0);
}

}  // namespace
}  // namespace tle
