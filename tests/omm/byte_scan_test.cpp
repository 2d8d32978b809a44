// The readers' scans sixteen bytes at a time against their byte-by-byte
// references: the same end for every start and length, whatever byte ends
// the run and wherever it stands in a piece of sixteen.
#include "omm/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tle::omm {
namespace {

TEST(ByteScanTest, EachScanStopsWhereItsReferenceStops) {
  std::mt19937 random(16);
  // Bytes that end a run in one of the scans, bytes beside them, and bytes
  // of every value: control bytes, 0x7F and bytes with the high bit set.
  const std::string stops = std::string(",\r\n\"\\\x1f\x01=", 8) + std::string(1, '\0');
  const std::string near = " +-.0Aaz!#\x20\x7f\x80\xc3\xff[]{}:";
  int failures = 0;
  for (int round = 0; round < 20000 && failures < 10; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 80), 'x');
    for (char& c : bytes) {
      const unsigned kind = random() % 16;
      c = kind == 0  ? stops[random() % stops.size()]
          : kind < 4 ? static_cast<char>(random() % 256)
                     : near[random() % near.size()];
    }
    const char* const start = bytes.data();
    for (std::size_t from = 0; from <= bytes.size(); from += 1 + random() % 7) {
      const char* const at = start + from;
      const char* const end = start + bytes.size();
      if (scan::jsonStringEnd(at, end) != scan::jsonStringEndByBytes(at, end) ||
          scan::csvFieldEnd(at, end) != scan::csvFieldEndByBytes(at, end) ||
          scan::lineEnd(at, end) != scan::lineEndByBytes(at, end) ||
          scan::equalsOrLineEnd(at, end) != scan::equalsOrLineEndByBytes(at, end)) {
        ADD_FAILURE() << "from " << from << " of " << bytes.size() << " bytes";
        ++failures;
      }
    }
  }
  // A run that fills whole pieces ends at the end.
  const std::string plain(64, 'p');
  EXPECT_EQ(scan::jsonStringEnd(plain.data(), plain.data() + 64), plain.data() + 64);
  EXPECT_EQ(scan::csvFieldEnd(plain.data(), plain.data() + 64), plain.data() + 64);
  EXPECT_EQ(scan::lineEnd(plain.data(), plain.data() + 64), plain.data() + 64);
  EXPECT_EQ(scan::equalsOrLineEnd(plain.data(), plain.data() + 64), plain.data() + 64);
}

}  // namespace
}  // namespace tle::omm
