// gzip sources read through the file table: the same fields, the same end
// and the same document bytes as the plain source, whatever the sizes of
// the operating system's reads; a cut or damaged stream gives every byte
// inflated before it, then its failure at the first read past them, never
// the end of a whole source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "files/field_reader.h"
#include "files/file_table.h"
#include "files/gzip_source.h"
#include "gzip_bytes.h"
#include "platform/file_handle.h"
#include "support/temp_dir.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::catalogueText;
using testing::gzipped;
using testing::joined;
using testing::TempDir;

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// How a reading went: the fields in order, then how it ended (code 0: the
// end test turned true) with the reason's text and line.
struct Reading {
  std::vector<std::string> fields;
  int code = 0;
  std::string reason;
  std::uint32_t line = 0;

  bool operator==(const Reading&) const = default;
};
void PrintTo(const Reading& r, std::ostream* out) {
  *out << r.fields.size() << " fields";
  if (!r.fields.empty()) *out << " (last \"" << r.fields.back() << "\")";
  *out << ", code " << r.code << " \"" << r.reason << "\" line " << r.line;
}

void noteRaised(Reading& r, const RaisedError& e) {
  r.code = e.code;
  r.reason = std::string(e.reason.text);
  r.line = e.reason.line;
}

// A source through the file table: the end test, then a field, as the
// scanner's first reading does.
Reading readSource(const std::string& path) {
  FileTable files;
  Reading r;
  try {
    files.openSource(1, path);
    while (!files.atEndOfFile(1) && r.fields.size() < 100000) r.fields.push_back(files.readField(1).str());
  } catch (const RaisedError& e) {
    noteRaised(r, e);
  }
  return r;
}

// The same source on a slot of its own that asks the operating system for
// `aheadSize` bytes at a time, read three fields at a time as the
// scanner's windows are.
Reading readSourceInWindows(const std::string& path, std::size_t aheadSize) {
  FileSlot slot;
  slot.handle = platform::openFile(path, platform::Access::read);
  slot.bufferSize = inputBlock;
  slot.aheadSize = aheadSize;
  slot.source = true;
  slot.fileNumber = 1;
  Reading r;
  try {
    platform::FileStatus st;
    platform::status(slot.handle, st);
    beginReading(slot, st);
    for (int read = 3; read == 3 && r.fields.size() < 100000;) {
      Text a, b, c;
      Text* const into[3] = {&a, &b, &c};
      read = 0;
      try {
        readInputFields(slot, nullptr, into, 3, read);
      } catch (const RaisedError&) {
        for (int i = 0; i < read; ++i) r.fields.push_back(into[i]->str());
        throw;
      }
      for (int i = 0; i < read; ++i) r.fields.push_back(into[i]->str());
    }
  } catch (const RaisedError& e) {
    noteRaised(r, e);
  }
  platform::closeHandle(slot.handle);
  return r;
}

// Everything readBytes gives, and how it ended.
struct DocumentBytes {
  std::string first;  // peekBlock at the start
  std::string bytes;
  int code = 0;
  std::string reason;

  bool operator==(const DocumentBytes&) const = default;
};

DocumentBytes readDocument(const std::string& path, std::size_t chunk) {
  FileTable files;
  DocumentBytes d;
  try {
    files.openSource(1, path);
    d.first = std::string(files.peekBlock(1));
    std::string buffer(chunk, '\0');
    for (std::size_t got; (got = files.readBytes(1, buffer.data(), chunk)) != 0;) d.bytes.append(buffer, 0, got);
  } catch (const RaisedError& e) {
    d.code = e.code;
    d.reason = std::string(e.reason.text);
  }
  return d;
}

// `plain` in `parts` members, split at even distances.
Bytes inMembers(const Bytes& plain, std::size_t parts) {
  Bytes all;
  for (std::size_t i = 0; i < parts; ++i) {
    const auto from = plain.begin() + static_cast<std::ptrdiff_t>(plain.size() * i / parts);
    const auto to = plain.begin() + static_cast<std::ptrdiff_t>(plain.size() * (i + 1) / parts);
    all = joined({all, gzipped(Bytes(from, to), static_cast<int>(1 + i % 9))});
  }
  return all;
}

struct SourceText {
  const char* what;
  Bytes bytes;
};

// The texts that tell the reading's rules apart: line ends of each kind, a
// byte-order mark, no final line end, a ^Z inside the data, block-sized
// texts, a field longer than 255 bytes, nothing at all.
std::vector<SourceText> sourceTexts() {
  const Bytes catalogue = catalogueText(400);  // some 70 KB: more than one read-ahead
  return {
      {"a catalogue", catalogue},
      {"bare LF lines", bytesOf("ISS (ZARYA)\n1 25544U\n2 25544\n\nNEXT\n")},
      {"a byte-order mark", joined({bytesOf("\xEF\xBB\xBF"), catalogueText(3)})},
      {"no final line end", Bytes(catalogue.begin(), catalogue.end() - 2)},
      {"a ^Z inside a line", bytesOf("A\r\nB\r\nCC\x1A"
                                     "D\r\nE\r\n")},
      {"a ^Z after a line", bytesOf("A\r\nB\r\n\x1A"
                                    "D\r\n")},
      {"quoted fields", bytesOf("\"SL-16 R/B, DEB\"\r\nX,Y\r\n\"open")},
      {"exactly 128 bytes", bytesOf(std::string(126, 'x') + "\r\n")},
      {"exactly 256 bytes", bytesOf(std::string(125, 'x') + "\r\n" + std::string(127, 'y') + "\r\n")},
      {"a field of 300 bytes", bytesOf(std::string(300, 'z') + "\r\nAFTER\r\n")},
      {"one byte", bytesOf("\x1F")},
      {"nothing", {}},
  };
}

// The same reading from the gzip'd source as from the plain one: in one
// member or several, whatever the sizes of the reads (one byte at a time
// included, so that the magic and the byte-order mark come in pieces).
TEST(GzipReadingTest, AGzipSourceReadsAsItsPlainBytes) {
  TempDir dir;
  for (const SourceText& text : sourceTexts()) {
    SCOPED_TRACE(text.what);
    const std::string plain = dir.write("plain.tle", textOf(text.bytes));
    const Reading expected = readSource(plain);
    const Reading expectedInWindows = readSourceInWindows(plain, readAheadSize);
    ASSERT_EQ(expectedInWindows, expected);
    for (std::size_t members : {std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::to_string(members) + " members");
      const std::string gz = dir.write("source.tle.gz", textOf(inMembers(text.bytes, members)));
      EXPECT_EQ(readSource(gz), expected);
      for (std::size_t ahead : {std::size_t{1}, std::size_t{2}, std::size_t{129}, std::size_t{4096}})
        EXPECT_EQ(readSourceInWindows(gz, ahead), expected) << "reads of " << ahead;
    }
  }
}

// Readers of whole documents (the element messages) see the inflated bytes:
// the first block that picks the document's form, and every byte after it.
TEST(GzipReadingTest, ADocumentReadsAsItsPlainBytes) {
  TempDir dir;
  const Bytes xml = bytesOf(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm><omm id=\"CCSDS_OMM_VERS\" version=\"2.0\">"
      "<header><CREATION_DATE/><ORIGINATOR/></header><body><segment><metadata><OBJECT_NAME>VANGUARD 1</OBJECT_NAME>"
      "</metadata></segment></body></omm></ndm>\n");
  for (const Bytes& text : {xml, catalogueText(400)}) {
    const DocumentBytes expected = readDocument(dir.write("plain.xml", textOf(text)), 4096);
    ASSERT_EQ(expected.code, 0);
    const std::string gz = dir.write("source.xml.gz", textOf(inMembers(text, 2)));
    for (std::size_t chunk : {std::size_t{1}, std::size_t{100}, std::size_t{65536}})
      EXPECT_EQ(readDocument(gz, chunk), expected) << "chunks of " << chunk;
  }
}

// The line ends before `count` bytes, as the reading counts them.
std::uint32_t lineEndsIn(const Bytes& bytes) {
  std::uint32_t ends = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool cr = bytes[i] == '\r', lf = bytes[i] == '\n';
    if (!cr && !lf) continue;
    ++ends;
    if (i + 1 < bytes.size() && ((cr && bytes[i + 1] == '\n') || (lf && bytes[i + 1] == '\r'))) ++i;
  }
  return ends;
}

// What a gzip source gives before its end, and how it ends.
struct Inflated {
  Bytes bytes;
  int code;
};
Inflated inflated(const Bytes& stream) {
  std::size_t at = 0;
  GzipSource source([&](unsigned char* into, std::size_t count) {
    const std::size_t n = std::min(count, stream.size() - at);
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, into);
    at += n;
    return n;
  });
  Inflated out;
  unsigned char buffer[4096];
  for (std::size_t got; (got = source.read(buffer, sizeof buffer)) != 0;)
    out.bytes.insert(out.bytes.end(), buffer, buffer + got);
  out.code = source.failureCode();
  return out;
}

// A stream cut at any byte, or damaged, gives the fields of the bytes
// inflated before the cut or the damage, as a file of those bytes alone
// gives them, and then, where that file would end or cut its last field
// short, the stream's failure with its reason and line: also when those
// bytes end exactly after a line end (a wrong CRC after the last member),
// which a whole source would take for its end. readBytes gives exactly
// those bytes before the failure.
TEST(GzipReadingTest, ACutOrDamagedStreamFailsAfterTheBytesBeforeIt) {
  TempDir dir;
  const Bytes plain = catalogueText(30);
  const Bytes member = gzipped(plain);
  const Bytes second = gzipped(catalogueText(2), 9);
  struct Row {
    std::string what;
    Bytes stream;
  };
  std::vector<Row> rows = {
      {"a wrong CRC",
       [&] {
         Bytes b = member;
         b[b.size() - 8] ^= 1;
         return b;
       }()},
      {"a wrong length",
       [&] {
         Bytes b = member;
         b[b.size() - 1] ^= 1;
         return b;
       }()},
      {"garbage after the member", joined({member, bytesOf("garbage")})},
      {"damaged deflate data",
       [&] {
         Bytes b = member;
         b[b.size() / 2] ^= 0xFF;
         return b;
       }()},
      {"the magic alone", bytesOf("\x1F\x8B")},
  };
  for (std::size_t size = 3; size < member.size(); size += size < 40 ? 1 : 7)
    rows.push_back(
        {"cut at " + std::to_string(size), Bytes(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(size))});
  for (std::size_t size : {std::size_t{1}, std::size_t{10}, second.size() - 1})
    rows.push_back({"cut in a second member at " + std::to_string(size),
                    joined({member, Bytes(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(size))})});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Inflated given = inflated(row.stream);
    ASSERT_NE(given.code, 0);
    // A file of the given bytes alone, read as a plain file (no line end
    // after its last byte): its fields, and where it ends.
    Reading expected;
    {
      FileTable files;
      try {
        files.openFile(1, dir.write("given.tle", textOf(given.bytes)), "I");
        while (!files.atEndOfFile(1)) expected.fields.push_back(files.readField(1).str());
      } catch (const RaisedError& e) {
        ASSERT_EQ(e.code, code::readPastEnd);
      }
    }
    expected.code = given.code;
    expected.reason = std::string(damagedCompressedData);
    expected.line = lineEndsIn(given.bytes) + 1;

    const std::string gz = dir.write("cut.tle.gz", textOf(row.stream));
    EXPECT_EQ(readSource(gz), expected);
    EXPECT_EQ(readSourceInWindows(gz, readAheadSize), expected);
    EXPECT_EQ(readSourceInWindows(gz, 1), expected);
    const DocumentBytes document = readDocument(gz, 1000);
    EXPECT_TRUE(document.bytes == textOf(given.bytes));
    EXPECT_EQ(document.code, given.code);
    EXPECT_EQ(document.reason, damagedCompressedData);
  }
}

// A text that starts with the byte-order mark and then the magic is no
// gzip source: the magic counts only as the source's first two bytes.
// Inside a gzip source, a second gzip stream is bytes like any other.
TEST(GzipReadingTest, OnlyTheSourcesFirstTwoBytesAreLookedAt) {
  TempDir dir;
  const Bytes inner = gzipped(bytesOf("ISS\r\n"));
  const Reading marked = readSource(dir.write("marked.tle", textOf(joined({bytesOf("\xEF\xBB\xBF"), inner}))));
  EXPECT_EQ(marked.code, 0);
  ASSERT_FALSE(marked.fields.empty());
  EXPECT_EQ(marked.fields[0].substr(0, 2), "\x1F\x8B");

  const DocumentBytes twice = readDocument(dir.write("twice.tle.gz", textOf(gzipped(inner))), 4096);
  EXPECT_EQ(twice.code, 0);
  EXPECT_TRUE(twice.bytes == textOf(inner) + "\r\n");
}

}  // namespace
}  // namespace tle
