// The wide scans for the end of a plain field (the one findFieldEnd picks,
// sixteen bytes at a time, and thirty-two where the processor has AVX2)
// against their plain twin.
// Every buffer is copied to the very end of an allocation of its own size,
// so that under the address sanitizer a read past the count is a failure,
// and is placed at every offset from 0 to 15 so that every alignment of
// the sixteen-byte loads is met.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "files/field_end_scan.h"
#include "files/field_reader.h"
#include "support/test_names.h"

namespace tle {
namespace {

constexpr unsigned char fieldEnds[] = {',', 13, 10, 26};

bool endsField(unsigned char b) { return std::memchr(fieldEnds, b, sizeof fieldEnds) != nullptr; }

#if defined(TLE_AVX2_SCAN)
[[gnu::target("avx2")]] int findFieldEndInLoopBy32(const unsigned char* at, int count) {
  return field_end::By32{}.find(at, count);
}
#endif

// Both scans over `bytes` placed at `offset` in an allocation that ends
// where the bytes end.
struct Scans {
  int wide;  // findFieldEnd
  int by16;
  int by32;  // as the plain scan where the processor has no AVX2
  int plain;
  int loop16;  // the scans readInputFields compiles into its loop
  int loop32;
};

Scans scanAt(std::string_view bytes, int offset) {
  const std::size_t size = static_cast<std::size_t>(offset) + bytes.size();
  auto storage = std::make_unique<unsigned char[]>(size);
  unsigned char* at = storage.get() + offset;
  std::memcpy(at, bytes.data(), bytes.size());
  const int count = static_cast<int>(bytes.size());
  const int plain = findFieldEndByteByByte(at, count);
  int loop32 = plain;
#if defined(TLE_AVX2_SCAN)
  if (wideFieldEndScan()) loop32 = findFieldEndInLoopBy32(at, count);
#endif
  return {findFieldEnd(at, count),
          findFieldEndBy16(at, count),
          wideFieldEndScan() ? findFieldEndBy32(at, count) : plain,
          plain,
          field_end::By16{}.find(at, count),
          loop32};
}

struct EndCase {
  const char* what;
  std::string bytes;
  int end;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

std::string filler(std::size_t n) { return std::string(n, 'A'); }

class FindFieldEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(FindFieldEndTest, BothScansStopAtTheFirstEndAtEveryAlignment) {
  const EndCase& c = GetParam();
  for (int offset = 0; offset < 16; ++offset) {
    Scans s = scanAt(c.bytes, offset);
    EXPECT_EQ(s.wide, c.end) << c.what << ", offset " << offset;
    EXPECT_EQ(s.by16, c.end) << c.what << ", offset " << offset;
    EXPECT_EQ(s.by32, c.end) << c.what << ", offset " << offset;
    EXPECT_EQ(s.loop16, c.end) << c.what << ", offset " << offset;
    EXPECT_EQ(s.loop32, c.end) << c.what << ", offset " << offset;
    EXPECT_EQ(s.plain, c.end) << c.what << ", offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FindFieldEndTest,
    ::testing::Values(EndCase{"nothing to scan", "", 0}, EndCase{"one plain byte", "A", 1},
                      EndCase{"15 plain bytes", filler(15), 15}, EndCase{"16 plain bytes", filler(16), 16},
                      EndCase{"17 plain bytes", filler(17), 17}, EndCase{"32 plain bytes", filler(32), 32},
                      EndCase{"127 plain bytes", filler(127), 127}, EndCase{"255 plain bytes", filler(255), 255},
                      EndCase{"comma first", ",AAAA", 0},
                      EndCase{"CR at 15, the last of a load", filler(15) + "\r", 15},
                      EndCase{"LF at 16, the first of the second load", filler(16) + "\n" + filler(20), 16},
                      EndCase{"end mark at 17", filler(17) + "\x1A" + filler(3), 17},
                      EndCase{"end in the byte-by-byte tail", filler(35) + ",", 35},
                      EndCase{"the first of two ends", filler(5) + "\n" + filler(3) + ",", 5},
                      EndCase{"a TAB before a comma in one load", filler(3) + "\t" + filler(4) + ",", 8},
                      EndCase{"a NUL in the first half, a comma in the second",
                              filler(40) + std::string(1, '\0') + filler(20) + "," + filler(40), 61},
                      EndCase{"a TAB in every load, no end", std::string(100, '\t'), 100},
                      EndCase{"an end after 113 plain bytes", filler(113) + "\r", 113},
                      EndCase{"an end in the sixteen after a thirty-two", filler(40) + "," + filler(10), 40},
                      EndCase{"neighbours of the ends are plain", "+-\x0B\x0C\x09\x19\x1B\x0E", 8},
                      EndCase{"high-bit twins of the ends are plain",
                              std::string("\xAC\x8D\x8A\x9A\xFF\x80\x00\x7F", 8), 8},
                      EndCase{"a NUL is plain", std::string(20, '\0') + ",", 20}),
    testing::testNameOfRow);

TEST(FindFieldEndTest, EveryByteValueAtEveryPositionOfTwoLoadsAndATail) {
  // Sixteen-byte loads: two and a tail, three and a tail, four and a tail;
  // thirty-two-byte loads: one and a tail, one, a sixteen and a tail, two
  // and a tail.
  for (int length : {40, 56, 72}) {
    for (int value = 0; value < 256; ++value) {
      const unsigned char b = static_cast<unsigned char>(value);
      for (int position = 0; position < length; ++position) {
        std::string bytes = filler(static_cast<std::size_t>(length));
        bytes[static_cast<std::size_t>(position)] = static_cast<char>(b);
        Scans s = scanAt(bytes, position % 16);
        const int expected = endsField(b) ? position : length;
        ASSERT_EQ(s.wide, expected) << "byte " << value << " at " << position;
        ASSERT_EQ(s.by16, expected) << "byte " << value << " at " << position;
        ASSERT_EQ(s.by32, expected) << "byte " << value << " at " << position;
        ASSERT_EQ(s.loop16, expected) << "byte " << value << " at " << position;
        ASSERT_EQ(s.loop32, expected) << "byte " << value << " at " << position;
        ASSERT_EQ(s.plain, expected) << "byte " << value << " at " << position;
      }
    }
  }
}

TEST(FindFieldEndTest, AgreesWithThePlainScanOnRandomBuffers) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> anyByte(0, 255), oneIn(0, 63), lengths(0, 300), offsets(0, 15);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(static_cast<std::size_t>(lengths(random)), '\0');
    for (char& c : bytes) {
      // Ends are sparse, as in real lines, so that long runs reach the
      // sixteen-byte loop; any byte value can still come.
      unsigned char b = static_cast<unsigned char>(anyByte(random));
      while (endsField(b) && oneIn(random) != 0) b = static_cast<unsigned char>(anyByte(random));
      c = static_cast<char>(b);
    }
    Scans s = scanAt(bytes, offsets(random));
    ASSERT_EQ(s.wide, s.plain) << "round " << round << ", " << bytes.size() << " bytes";
    ASSERT_EQ(s.by16, s.plain) << "round " << round << ", " << bytes.size() << " bytes";
    ASSERT_EQ(s.by32, s.plain) << "round " << round << ", " << bytes.size() << " bytes";
    ASSERT_EQ(s.loop16, s.plain) << "round " << round << ", " << bytes.size() << " bytes";
    ASSERT_EQ(s.loop32, s.plain) << "round " << round << ", " << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace tle
