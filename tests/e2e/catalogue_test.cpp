// The real catalogue of 490 sets through the built program, every block
// checked against an independent reading of the source lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// Only text closed by CR LF becomes a line: "a\r\nb" gives just "a". Blank lines are kept as empty
// strings, which the count of 14 lines per block relies on.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  return lines;
}

// Strips spaces alone, no tabs. A field of nothing but spaces returns "" early, because npos is no
// valid start for substr.
std::string trimmed(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A text already at the width or beyond comes back uncut. Without that test the unsigned
// subtraction would wrap round to a huge padding length.
std::string rightAligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

TEST(CatalogueTest, EveryBlockMatchesItsSourceSet) {
  TempDir dir;
  const std::string source = readAll(std::string(TLE_FIXTURES) + "/catalogue-sample.tle");
  dir.write("catalogue.tle", source);
  ProgramResult r = runProgram(dir.path(), {"catalogue.tle"}, "", 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(message::running + " 490"), std::string::npos);

  std::vector<std::string> in = splitLines(source);
  std::vector<std::string> out = splitLines(readAll(dir.file("ORBEL.KEL")));
  // These two checks must stop the test on failure, since the loop below indexes both vectors
  // without any bounds check.
  ASSERT_EQ(in.size(), 3u * 490);
  ASSERT_EQ(out.size(), 14u * 490);
  for (std::size_t i = 0; i < 490; ++i) {
    const std::string& name = in[3 * i];
    const std::string& line1 = in[3 * i + 1];
    const std::string& line2 = in[3 * i + 2];
    const std::string* block = &out[14 * i];
    SCOPED_TRACE("set " + std::to_string(i + 1) + " " + name);
    std::string epoch = line1.substr(18, 14);
    // An epoch year from 00 to 57 is expected with a 1 in front: "20287.20334" would read
    // "120287.20334".
    if (std::stoi(epoch.substr(0, 2)) <= 57) epoch = "1" + epoch;
    EXPECT_EQ(block[0], "Satellite: " + name.substr(0, 14));
    EXPECT_EQ(block[1], "Catalog number: " + line1.substr(2, 5));
    EXPECT_EQ(block[2], "Epoch time:      " + epoch);
    EXPECT_EQ(block[4], "Inclination:    " + rightAligned(trimmed(line2.substr(8, 8)), 10) + " deg");
    EXPECT_EQ(block[5], "RA of node:     " + rightAligned(trimmed(line2.substr(17, 8)), 10) + " deg");
    // The source line leaves out the decimal point, so the digits 1845686 are expected as
    // 0.1845686.
    EXPECT_EQ(block[6], "Eccentricity:    " + std::string(line2[26] == '0' && line2.substr(26, 7) == "0000000"
                                                              ? "0.0000000"
                                                              : "0." + line2.substr(26, 7)));
    EXPECT_EQ(block[7], "Arg of perigee: " + rightAligned(trimmed(line2.substr(34, 8)), 10) + " deg");
    EXPECT_EQ(block[8], "Mean anomaly:   " + rightAligned(trimmed(line2.substr(43, 8)), 10) + " deg");
    EXPECT_EQ(block[9], "Mean motion:" + rightAligned(trimmed(line2.substr(52, 11)), 14) + " rev/day");
    // The decay rate is checked for its label and total length, and the checksum line below for
    // its label, so wrong digits in either would pass here.
    EXPECT_EQ(block[10].substr(0, 11), "Decay rate:");
    EXPECT_EQ(block[10].size(), 36u);
    EXPECT_EQ(block[11], "Epoch rev:           " + rightAligned(trimmed(line2.substr(63, 5)), 5));
    EXPECT_EQ(block[12].substr(0, 21), "Checksum:            ");
    EXPECT_EQ(block[13], "");
  }
}

}  // namespace
}  // namespace tle
