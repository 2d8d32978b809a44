#include "files/gzip_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gzip_bytes.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::catalogueText;
using testing::gzipped;
using testing::joined;

// A raw read over bytes in memory, giving at most `chunk` at a time.
struct MemoryRaw {
  const Bytes* bytes;
  std::size_t chunk = SIZE_MAX;
  std::size_t at = 0;
  int calls = 0;

  std::size_t operator()(unsigned char* into, std::size_t count) {
    ++calls;
    const std::size_t n = std::min({count, chunk, bytes->size() - at});
    if (n != 0) std::memcpy(into, bytes->data() + at, n);
    at += n;
    return n;
  }
};

// A raw read over bytes in memory that pauses: each time the bytes given
// reach one of `pauses`, the next call is interrupted instead (it returns
// what `interrupt` gives, or raises what it raises), and counted.
struct PausingRaw {
  const Bytes* stream;
  std::vector<std::size_t> pauses;
  std::function<std::size_t()> interrupt;
  std::size_t at = 0;
  std::size_t paused = 0;
  bool interruptNext = false;
  int interruptions = 0;

  std::size_t operator()(unsigned char* into, std::size_t count) {
    if (interruptNext) {
      interruptNext = false;
      ++interruptions;
      return interrupt();
    }
    const std::size_t end = paused < pauses.size() ? pauses[paused] : stream->size();
    const std::size_t n = std::min(count, end - at);
    std::memcpy(into, stream->data() + at, n);
    at += n;
    if (at == end && paused < pauses.size()) {
      ++paused;
      interruptNext = true;
    }
    return n;
  }
};

struct Inflated {
  Bytes bytes;
  GzipEnd end;
  std::uint64_t members;
};

// Everything the source gives, read `into` bytes at a time.
Inflated readAll(GzipSource& source, std::size_t into = 65536) {
  Inflated result;
  Bytes buffer(into);
  for (;;) {
    const std::size_t got = source.read(buffer.data(), buffer.size());
    if (got == 0) break;
    EXPECT_LE(got, buffer.size());
    result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  result.end = source.end();
  result.members = source.members();
  EXPECT_EQ(source.read(buffer.data(), buffer.size()), 0u) << "the end stays the end";
  return result;
}

Inflated inflateAll(const Bytes& compressed, std::size_t rawChunk = SIZE_MAX, std::size_t into = 65536) {
  GzipSource source(MemoryRaw{&compressed, rawChunk});
  return readAll(source, into);
}

bool isPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

TEST(GzipSourceTest, MagicIsTheFirstTwoBytes) {
  struct Row {
    std::string_view bytes;
    bool gzip;
  };
  for (const Row& row : {Row{"", false}, Row{"\x1F", false}, Row{"\x1F\x8B", true}, Row{"\x1F\x8B\x08\x00", true},
                         Row{"\x8B\x1F", false}, Row{"\x1F\x8C", false}, Row{"\x1E\x8B", false},
                         Row{"ISS (ZARYA)\r\n", false}, Row{"\xEF\xBB\xBF\x1F\x8B", false}}) {
    const Bytes b = bytesOf(row.bytes);
    EXPECT_EQ(startsGzip(b), row.gzip) << ::testing::PrintToString(row.bytes);
  }
  EXPECT_TRUE(startsGzip(gzipped(bytesOf("x"))));
}

// The same bytes whatever the sizes of the raw reads and of the caller's
// buffer, from a single byte to more than the input buffer.
TEST(GzipSourceTest, GivesTheSameBytesForAnyReadSizes) {
  struct Row {
    std::size_t rawChunk;
    std::size_t into;
  };
  constexpr std::size_t all = SIZE_MAX;
  const Bytes plain = catalogueText(4000);  // some 680 KB: several input buffers of deflate data
  for (int level : {1, 9}) {
    const Bytes compressed = gzipped(plain, level);
    ASSERT_GT(compressed.size(), 2 * GzipSource::inputSize);
    for (const Row& row :
         {Row{3, 128}, Row{4096, 7}, Row{all, 65536}, Row{all, std::size_t{1} << 20}, Row{65535, 65537}}) {
      const Inflated got = inflateAll(compressed, row.rawChunk, row.into);
      EXPECT_EQ(got.end, GzipEnd::whole) << level << " " << row.rawChunk << " " << row.into;
      EXPECT_EQ(got.bytes, plain) << level << " " << row.rawChunk << " " << row.into;
      EXPECT_EQ(got.members, 1u);
    }
  }
  // A byte at a time one way or both, on fewer sets.
  const Bytes shorter = catalogueText(300);
  const Bytes compressed = gzipped(shorter);
  for (const Row& row : {Row{1, 1}, Row{1, 65536}, Row{all, 1}}) {
    const Inflated got = inflateAll(compressed, row.rawChunk, row.into);
    EXPECT_EQ(got.end, GzipEnd::whole) << row.rawChunk << " " << row.into;
    EXPECT_EQ(got.bytes, shorter) << row.rawChunk << " " << row.into;
  }
}

// Bytes the caller read already (to see the magic) come first, however
// many: none, the magic alone, a block, more than the input buffer.
TEST(GzipSourceTest, BytesReadAheadComeFirst) {
  const Bytes plain = catalogueText(4000);
  const Bytes compressed = gzipped(plain);
  ASSERT_GT(compressed.size(), GzipSource::inputSize + 131);
  for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{129},
                            GzipSource::inputSize + 131, compressed.size()}) {
    const Bytes rest(compressed.begin() + static_cast<std::ptrdiff_t>(first), compressed.end());
    GzipSource source(MemoryRaw{&rest, 5000}, std::span(compressed.data(), first));
    const Inflated got = readAll(source, 4096);
    EXPECT_EQ(got.end, GzipEnd::whole) << first;
    EXPECT_EQ(got.bytes, plain) << first;
  }
}

// gzip -c a >> f; gzip -c b >> f: every member in turn, an empty one too,
// and zero bytes after the last (the padding of a tape or a block device).
TEST(GzipSourceTest, ReadsMembersOneAfterTheOther) {
  const Bytes a = catalogueText(300), b = bytesOf("ISS (ZARYA)\r\n"), c = catalogueText(50);
  const Bytes stream = joined({gzipped(a), gzipped({}), gzipped(b, 9), gzipped(c, 1)});
  const Bytes expected = joined({a, b, c});
  for (std::size_t rawChunk : {std::size_t{1}, std::size_t{10}, SIZE_MAX}) {
    const Inflated got = inflateAll(stream, rawChunk, 1000);
    EXPECT_EQ(got.end, GzipEnd::whole);
    EXPECT_EQ(got.bytes, expected);
    EXPECT_EQ(got.members, 4u);

    const Bytes padded = joined({stream, Bytes(70000, 0)});
    const Inflated afterPadding = inflateAll(padded, rawChunk, 1000);
    EXPECT_EQ(afterPadding.end, GzipEnd::whole);
    EXPECT_EQ(afterPadding.bytes, expected);
  }
}

// Every kind of damage ends the data the same way after the bytes before
// it: cut, or damaged, never whole, never a byte that is not the text's.
TEST(GzipSourceTest, DamageEndsTheDataAfterTheBytesBeforeIt) {
  const Bytes a = catalogueText(200), b = catalogueText(20);
  const Bytes first = gzipped(a), second = gzipped(b);
  const Bytes both = joined({a, b});

  // `bytes` with the bits `flip` of the byte at `at` turned over, or those
  // of `set` set.
  auto flipped = [](Bytes bytes, std::size_t at, unsigned char flip) {
    bytes[at] ^= flip;
    return bytes;
  };
  auto withBits = [](Bytes bytes, std::size_t at, unsigned char set) {
    bytes[at] |= set;
    return bytes;
  };
  auto cutAt = [](const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  struct Row {
    const char* what;
    Bytes stream;
    GzipEnd end;
    Bytes given;  // what comes before the end: exactly these bytes
  };
  const std::size_t crc = second.size() - 8, length = second.size() - 4;
  const Row rows[] = {
      {"trailing garbage", joined({first, bytesOf("XYZ")}), GzipEnd::damaged, a},
      {"one byte of garbage", joined({first, bytesOf("\n")}), GzipEnd::damaged, a},
      {"zeros, then garbage", joined({first, Bytes(100, 0), bytesOf("x")}), GzipEnd::damaged, a},
      {"a zlib stream after a member", joined({first, bytesOf("\x78\x9C")}), GzipEnd::damaged, a},
      {"a second magic byte wrong", joined({first, bytesOf("\x1F\x8C\x08\x00")}), GzipEnd::damaged, a},
      {"an unknown method", joined({first, flipped(second, 2, 0x0F)}), GzipEnd::damaged, a},        // 8 (deflate) to 7
      {"a reserved block type", joined({first, withBits(second, 10, 0x06)}), GzipEnd::damaged, a},  // after the header
      {"a wrong CRC", joined({first, flipped(second, crc, 0x01)}), GzipEnd::damaged, both},
      {"a wrong length", joined({first, flipped(second, length, 0x01)}), GzipEnd::damaged, both},
      {"cut in the second header", joined({first, cutAt(second, 5)}), GzipEnd::cut, a},
      {"cut before the trailer", joined({first, cutAt(second, crc)}), GzipEnd::cut, both},
      {"cut in the trailer", joined({first, cutAt(second, length + 2)}), GzipEnd::cut, both},
      {"the magic alone", bytesOf("\x1F\x8B"), GzipEnd::cut, {}},
      {"no byte at all", {}, GzipEnd::cut, {}},
  };
  for (const Row& row : rows) {
    for (std::size_t rawChunk : {std::size_t{1}, SIZE_MAX}) {
      const Inflated got = inflateAll(row.stream, rawChunk, 4096);
      EXPECT_EQ(got.end, row.end) << row.what << " " << rawChunk;
      EXPECT_EQ(got.bytes, row.given) << row.what << " " << rawChunk;
    }
  }
}

// A stream cut at any byte ends as cut, with no byte that is not the
// text's; a cut right after a whole member leaves a whole stream.
TEST(GzipSourceTest, ACutAtEveryByteEndsAsCut) {
  const Bytes plain = catalogueText(40);
  const Bytes first = gzipped(plain);
  const Bytes whole = joined({first, gzipped(plain, 1)});
  const Bytes twice = joined({plain, plain});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const Inflated got = inflateAll(cut, 997, 300);
    if (size == first.size()) {
      EXPECT_EQ(got.end, GzipEnd::whole);
      EXPECT_EQ(got.bytes, plain);
    } else {
      EXPECT_EQ(got.end, GzipEnd::cut) << size;
      EXPECT_TRUE(isPrefix(got.bytes, twice)) << size;  // all of it when cut in the last trailer
    }
  }
  EXPECT_EQ(inflateAll(whole).bytes, twice);
}

// The raw read is asked only while a call has given nothing: a raw read
// that fails (raises) takes no byte already inflated, and the next call
// asks again and goes on where the stream stood. Here the raw bytes pause
// inside a member and between two, and the read after each pause fails
// once.
TEST(GzipSourceTest, AFailedRawReadLosesNoByte) {
  const Bytes a = catalogueText(100), b = catalogueText(10);
  const Bytes first = gzipped(a);
  const Bytes stream = joined({first, gzipped(b)});
  PausingRaw raw{&stream, {first.size() / 2, first.size(), first.size() + 20}, []() -> std::size_t {
                   raiseError(code::deviceFailure);
                 }};
  GzipSource source(std::ref(raw));
  Bytes out, buffer(1 << 20);
  for (int reads = 0; reads < 100; ++reads) {
    try {
      const std::size_t got = source.read(buffer.data(), buffer.size());
      if (got == 0) break;
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.code, code::deviceFailure);
      EXPECT_EQ(source.end(), GzipEnd::notYet);
    }
  }
  EXPECT_EQ(raw.interruptions, 3);
  EXPECT_EQ(out, joined({a, b}));
  EXPECT_EQ(source.end(), GzipEnd::whole);
  EXPECT_EQ(source.members(), 2u);
}

// A raw read that says a stop was requested (rawStopped) is no end of the
// stream: the read gives 0 with the end not yet known, and a later read
// goes on where the stream stood, inside a member or between two.
TEST(GzipSourceTest, AStopWhileWaitingIsNoEnd) {
  const Bytes a = catalogueText(100), b = catalogueText(10);
  const Bytes first = gzipped(a);
  const Bytes stream = joined({first, gzipped(b)});
  PausingRaw raw{&stream, {first.size() / 2, first.size(), first.size() + 20, stream.size()}, [] {
                   return GzipSource::rawStopped;
                 }};
  GzipSource source(std::ref(raw));
  Bytes out, buffer(1 << 20);
  int zeros = 0;
  for (int reads = 0; reads < 100 && source.end() == GzipEnd::notYet; ++reads) {
    const std::size_t got = source.read(buffer.data(), buffer.size());
    if (got == 0) {
      ++zeros;
      EXPECT_EQ(source.failureCode(), 0);
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  EXPECT_EQ(raw.interruptions, 4);
  EXPECT_EQ(zeros, 5);  // each stop, then the end
  EXPECT_EQ(out, joined({a, b}));
  EXPECT_EQ(source.end(), GzipEnd::whole);
  EXPECT_EQ(source.members(), 2u);
}

TEST(GzipSourceTest, FailureRaisesItsCodeWithTheOneReason) {
  struct Row {
    Bytes stream;
    int code;
  };
  const Bytes member = gzipped(catalogueText(5));
  for (const Row& row : {Row{Bytes(member.begin(), member.end() - 3), code::readPastEnd},
                         Row{joined({member, bytesOf("garbage")}), code::invalidArgument}}) {
    GzipSource source(MemoryRaw{&row.stream});
    readAll(source);
    EXPECT_EQ(source.failureCode(), row.code);
    try {
      source.raiseFailure(1, 17);
      ADD_FAILURE() << "raiseFailure returned";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.code, row.code);
      EXPECT_EQ(error.reason.text, damagedCompressedData);
      EXPECT_EQ(error.reason.text, "damaged compressed data");
      EXPECT_EQ(error.reason.line, 17u);
      EXPECT_EQ(error.reason.file, 1);
    }
  }
  GzipSource whole(MemoryRaw{&member});
  readAll(whole);
  EXPECT_EQ(whole.failureCode(), 0);
}

// A gzip member of `count` times `piece` zero bytes, made as it is read.
struct ZeroMember : testing::RepeatedMember {
  ZeroMember(std::size_t piece, std::uint64_t count) : RepeatedMember({}, Bytes(piece, 0), count) {}
};

// The members made above are true gzip members: the same bytes as zlib's
// own inflating of it.
TEST(GzipSourceTest, ZeroMemberIsAGzipMember) {
  ZeroMember member(1000, 37);
  Bytes stream(member.size());
  ASSERT_EQ(member(stream.data(), stream.size()), stream.size());
  const Inflated got = inflateAll(stream, 100, 999);
  EXPECT_EQ(got.end, GzipEnd::whole);
  EXPECT_EQ(got.bytes, Bytes(37000, 0));

  const Bytes head = catalogueText(2), piece = bytesOf("\r\n\r\n\r\n");
  testing::RepeatedMember withHead(head, piece, 5);
  Bytes second(withHead.size());
  ASSERT_EQ(withHead(second.data(), second.size()), second.size());
  const Inflated both = inflateAll(second, 7, 10);
  EXPECT_EQ(both.end, GzipEnd::whole);
  EXPECT_EQ(both.bytes, joined({head, piece, piece, piece, piece, piece}));
}

// A member of 1 GiB streams through the caller's buffer: the bytes are
// counted as they come and held nowhere. Its end is whole only when its
// trailer's CRC and length match what was inflated: that checks the bytes.
TEST(GzipSourceTest, AGigabyteMemberStreams) {
  constexpr std::uint64_t size = std::uint64_t{1} << 30;
  ZeroMember member(std::size_t{1} << 20, size >> 20);
  GzipSource source(std::ref(member));
  Bytes buffer(65536);
  std::uint64_t total = 0;
  while (const std::size_t got = source.read(buffer.data(), buffer.size())) total += got;
  EXPECT_EQ(source.end(), GzipEnd::whole);
  EXPECT_EQ(total, size);
  EXPECT_EQ(member.at, member.size());
}

}  // namespace
}  // namespace tle
