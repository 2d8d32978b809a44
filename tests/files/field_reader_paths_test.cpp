// Taking a field from the bytes read ahead against reading it byte by byte.
// Two slots read the same file, one with readFieldFrom (or readFieldInto),
// the other with readFieldByteByByte; after every field both must hold the
// same field or raise the same code, and stand at the same place: the same
// position, the same blocks read, the same `transferred`, the same bytes
// left in the read-ahead. A small read-ahead makes the operating system's
// answers end inside blocks and fields, as a pipe's do.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/field_reader.h"
#include "files/file_slot.h"
#include "slot_readings.h"
#include "support/temp_dir.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::compareSlotReadings;
using testing::OpenSlot;
using testing::Readings;
using testing::TempDir;

// Reads `bytes` both ways with each size of read-ahead. Returns how many
// fields were compared.
int compareReadings(const TempDir& dir, const std::string& bytes, const std::vector<std::size_t>& aheadSizes,
                    const std::string& what) {
  const std::string path = dir.write("source.tle", bytes);
  int fields = 0;
  for (std::size_t aheadSize : aheadSizes) {
    const Readings r = compareSlotReadings(path, bytes.size(), aheadSize);
    EXPECT_EQ(r.difference, "") << what << ", read-ahead " << aheadSize;
    fields += r.fields;
  }
  return fields;
}

const std::vector<std::size_t> randomAheadSizes = {1, 2, 5, 64, 127, 128, 129, 200, 255, 256, 383, 1000, readAheadSize};

// Every way a field and its line end can meet the edge of a block or of the
// bytes read ahead: each tail after each length of plain bytes before it.
TEST(FieldReaderPathsTest, EveryTailAtEveryDistanceFromABlockEdge) {
  struct Tail {
    const char* what;
    std::string bytes;
  };
  const std::string long300(300, 'L');
  const std::vector<Tail> tails = {
      {"CR LF", "\r\nNEXT\r\n"},
      {"LF", "\nNEXT\n"},
      {"LF CR", "\n\rNEXT\r\n"},
      {"CR and LFs", "\r\n\n\n\nNEXT\r"},
      {"LF LF LF", "\n\n\nNEXT\n"},
      {"bare CR", "\rNEXT\r"},
      {"comma", ",NEXT,"},
      {"blanks before the next", "\r\n     NEXT\r\n"},
      {"only blanks to the end", "\r\n      "},
      {"a quoted field", "\r\n\"Q,\r\nQ\" \t,AFTER\r\n"},
      {"^Z after the line end",
       "\r\n\x1A"
       "MORE\r\n"},
      {"^Z inside the field",
       "AB\x1A"
       "CD\r\n"},
      {"^Z between CR and LF", "\r\x1A\n"},
      {"no line end at the end", ""},
      {"a line past 255 bytes", long300 + "\r\n"},
      {"empty lines", "\r\n\r\n\r\n"},
  };
  TempDir dir;
  for (const Tail& tail : tails) {
    for (int before = 0; before < inputBlock + 12; ++before) {
      std::string bytes = std::string(static_cast<std::size_t>(before % 7), ' ') +
                          std::string(static_cast<std::size_t>(before - before % 7), 'A') + tail.bytes;
      compareReadings(dir, bytes, {61, 129, readAheadSize},
                      std::string(tail.what) + " after " + std::to_string(before));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A field of exactly 255 bytes, whatever comes after it, ends there; the
// reading looks at no byte after it, so no block is entered for it.
TEST(FieldReaderPathsTest, AFullFieldEndsWithoutLookingFurther) {
  TempDir dir;
  for (int start = 0; start <= inputBlock; ++start) {
    for (const char* after : {"\r\n", ",", "X", "\x1A", ""}) {
      std::string bytes = std::string(static_cast<std::size_t>(start), ',') + std::string(255, 'F') + after;
      compareReadings(dir, bytes, {7, 128, 383, readAheadSize}, "255 bytes from " + std::to_string(start));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Random files of the bytes that matter, with lines of every length.
TEST(FieldReaderPathsTest, RandomFilesReadAlike) {
  std::mt19937 random(20261222);
  const std::string alphabet = "AAAAAAAAAA0123456789-+.      ,,\"\r\r\n\n\t";
  TempDir dir;
  int compared = 0;
  for (int file = 0; file < 600; ++file) {
    std::string bytes;
    const int lines = static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      const int kind = static_cast<int>(random() % 10);
      const std::size_t length = kind == 0 ? random() % 400 : kind < 3 ? random() % 8 : 60 + random() % 15;
      for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
      static const char* const ends[] = {"\r\n", "\r\n", "\n", "\r", "\n\r", "\r\n\n", ","};
      bytes += ends[random() % 7];
    }
    if (random() % 8 == 0) bytes.insert(random() % (bytes.size() + 1), 1, '\x1A');
    if (random() % 4 == 0 && !bytes.empty()) bytes.pop_back();
    const std::size_t ahead = randomAheadSizes[random() % randomAheadSizes.size()];
    compared += compareReadings(dir, bytes, {ahead}, "random file " + std::to_string(file));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(compared, 5000);  // the files gave fields to compare, not only ends
}

// Files shaped like sources of sets, long enough that most lines lie well
// inside the bytes read ahead, read in windows of three lines as the
// scanner reads them: name lines, element lines, and now and then a line
// end, a blank, a quote, a comma, a long line or a ^Z that the usual form
// of a line does not have.
TEST(FieldReaderPathsTest, SourcesOfSetsReadInWindowsAlike) {
  std::mt19937 random(20261226);
  const std::string plain = "ABCXYZ0123456789-+. ";
  TempDir dir;
  int compared = 0;
  for (int file = 0; file < 200; ++file) {
    std::string bytes;
    const int lines = 20 + static_cast<int>(random() % 200);
    for (int l = 0; l < lines; ++l) {
      const int kind = static_cast<int>(random() % 40);
      std::size_t length = l % 3 == 0 ? 3 + random() % 22 : 69;
      if (kind == 0) length = 250 + random() % 10;
      if (kind == 1) length = random() % 3;
      std::string line;
      for (std::size_t i = 0; i < length; ++i) line += plain[random() % plain.size()];
      if (kind == 2) line.insert(0, std::string(1 + random() % 3, ' '));
      if (kind == 3) line = "\"" + line + "\" ";
      if (kind == 4 && !line.empty()) line[random() % line.size()] = ',';
      if (kind == 5 && !line.empty()) line[random() % line.size()] = '\x1A';
      bytes += line;
      static const char* const usual[] = {"\r\n", "\n"};
      static const char* const others[] = {"\r", "\n\r", "\r\n\n", "\n\n", ",", "\r\n\r\n"};
      bytes += kind >= 8 && kind < 14 ? others[kind - 8] : usual[file % 2];
    }
    if (random() % 4 == 0 && !bytes.empty()) bytes.pop_back();
    const std::string path = dir.write("source.tle", bytes);
    for (std::size_t aheadSize : {std::size_t{128}, std::size_t{1000}, readAheadSize}) {
      const Readings r = testing::compareWindowReadings(path, bytes.size(), aheadSize);
      EXPECT_EQ(r.difference, "") << "file " << file << ", read-ahead " << aheadSize;
      compared += r.fields;
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(compared, 10000);  // the files gave lines to compare, not only ends
}

// A field into a text that holds a line already, and the code that leaves
// it as it was.
TEST(FieldReaderPathsTest, AFieldReadIntoATextReplacesItsLine) {
  TempDir dir;
  OpenSlot s(dir.write("source.tle", "FIRST LINE\r\nSECOND\r\nCUT"), 128);
  const long before = StringStore::used();
  {
    Text into = "held before";
    readFieldInto(s.slot, nullptr, into);
    EXPECT_EQ(into.str(), "FIRST LINE");
    readFieldInto(s.slot, nullptr, into);
    EXPECT_EQ(into.str(), "SECOND");
    EXPECT_EQ(StringStore::used() - before, 6 + 8);
    try {
      readFieldInto(s.slot, nullptr, into);
      ADD_FAILURE() << "the cut field was read";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, code::readPastEnd);
    }
    EXPECT_EQ(into.str(), "SECOND");
  }
  EXPECT_EQ(StringStore::used(), before);
}

// A read request that fails loses no byte read ahead: the bytes gathered
// for the next block before it are there when the reading goes on. The
// field that met the failure keeps what it had taken before it, as any
// field cut by a raised code does.
TEST(FieldReaderPathsTest, AFailedReadRequestKeepsTheBytesReadAheadBeforeIt) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += "LINE " + std::to_string(100 + i) + "\r\n";  // 10 bytes a line
  // Requests of 50 bytes: the first block takes three and leaves 22 bytes
  // read ahead; line 12 runs from byte 120 over the end of the block.
  OpenSlot s(dir.write("source.tle", bytes), 50);
  std::vector<std::string> fields;
  for (int i = 0; i < 12; ++i) fields.push_back(readFieldFrom(s.slot, nullptr).str());
  const platform::Handle handle = s.slot.handle;
  s.slot.handle = platform::noHandle;  // the next request fails
  int raised = 0;
  try {
    readFieldFrom(s.slot, nullptr);
  } catch (const RaisedError& e) {
    raised = e.code;
  }
  EXPECT_NE(raised, 0);
  s.slot.handle = handle;
  while (!endOfData(s.slot)) fields.push_back(readFieldFrom(s.slot, nullptr).str());
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back("LINE " + std::to_string(100 + i));
  expected.push_back("");  // the CR LF after "LINE 112", which the failure cut
  for (int i = 13; i < 20; ++i) expected.push_back("LINE " + std::to_string(100 + i));
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(s.slot.transferred, bytes.size());
}

}  // namespace
}  // namespace tle
