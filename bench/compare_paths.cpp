// compare_paths [FIELDS] [BLOCKS]
// compare_paths --decay
// compare_paths --eccentricity
//
// The conversion's short ways against the rules as they are stated
// (tests/support/fast_paths.h), at length: FIELDS random fields of every
// kind (default 10,000,000), each read both ways and its value's digits and
// picture formed both ways, then BLOCKS whole blocks (default 200,000) over
// random fields of every kind. Prints one line per kind and exits 1 at the
// first disagreement, after printing it.
//
// --decay instead reads every decay rate column of the standard form
// (a blank or "-", a point, eight digits: 2 x 10^8 of them) both ways:
// decayOfStandardColumns against the normalised text read by the rules
// and stored in single precision, the block's decay text of each against
// the cut of its whole layout, and the text as a standard block places it
// (placeStandardDecay) with what it adds to the checksum against that cut
// right-aligned and summed byte by byte (a few minutes).
//
// --eccentricity takes every eccentricity column of the standard form
// (seven digits, not all "0": 10^7 of them), divided seven times as the
// block divides it, and holds what its string form adds to the checksum
// in a standard block (standardEccentricitySum) to the string form
// written out and summed byte by byte.
//
//   compare_paths 1000000 10000
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion/element_fields.h"
#include "support/fast_path_fields.h"

namespace {

int compareEveryDecayColumn() {
  const auto start = std::chrono::steady_clock::now();
  for (char sign : {' ', '-'}) {
    char columns[11];
    for (std::uint32_t n = 0; n < 100000000; ++n) {
      std::snprintf(columns, sizeof columns, "%c.%08u", sign, n);
      char normalised[11];
      std::memcpy(normalised, columns, sizeof columns);
      if (normalised[9] == '0') normalised[9] = '1';
      const float rules = tle::storeSingle(tle::readNumberExact(normalised));
      const float fast = tle::decayOfStandardColumns(columns);
      if (std::bit_cast<std::uint32_t>(rules) != std::bit_cast<std::uint32_t>(fast)) {
        std::printf("DIFFERENT  decay columns \"%s\": %a against %a\n", columns, static_cast<double>(fast),
                    static_cast<double>(rules));
        return 1;
      }
      const tle::FieldText layout = tle::decayRateTextOfLayout(rules);
      if (tle::decayRateText(fast).view() != layout.view()) {
        std::printf("DIFFERENT  decay text of \"%s\"\n", columns);
        return 1;
      }
      char placed[tle::standardDecayPlaces + 1];
      const int placedSum = tle::placeStandardDecay(columns, placed);
      std::string expected(static_cast<std::size_t>(tle::standardDecayPlaces - layout.length), ' ');
      expected.append(layout.view());
      expected.push_back(' ');
      int expectedSum = 0;
      for (char c : layout.view()) expectedSum += tle::blockSumValue(static_cast<unsigned char>(c));
      if (std::string_view(placed, sizeof placed) != expected || placedSum != expectedSum) {
        std::printf("DIFFERENT  placed decay of \"%s\": \"%.16s\" (%d), by the rule \"%s\" (%d)\n", columns, placed,
                    placedSum, expected.c_str(), expectedSum);
        return 1;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("same  every standard decay column and its text, 200000000 of them  (%.1f s)\n", seconds);
  return 0;
}

int compareEveryEccentricityColumn() {
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t n = 1; n <= 9999999; ++n) {
    double value = n;
    for (int i = 0; i < 7; ++i) value = tle::tenthOfStoredExtended(value);
    tle::DecimalDigits digits;
    tle::generateDigits(value, digits);
    tle::BlockSum byText;
    byText.addStringFormByText(digits);
    const int fast = tle::standardEccentricitySum(tle::sevenDigitValues(n), value);
    if (fast != byText.blockSum) {
      std::printf("DIFFERENT  eccentricity %07u: adds %d, by the rule %d\n", n, fast, byText.blockSum);
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("same  every standard eccentricity column's string form, 9999999 of them  (%.1f s)\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tle::fastpaths;
  if (argc > 1 && std::string(argv[1]) == "--decay") {
    tle::setArithmeticMode();
    return compareEveryDecayColumn();
  }
  if (argc > 1 && std::string(argv[1]) == "--eccentricity") {
    tle::setArithmeticMode();
    return compareEveryEccentricityColumn();
  }
  const long fields = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10'000'000;
  const long blocks = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200'000;
  tle::setArithmeticMode();
  Random r{0x452821E638D01377u};
  for (FieldKind kind : allFieldKinds) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < fields; ++i) {
      const std::string field = randomField(kind, r);
      const std::string found = compareField(kind, field);
      if (!found.empty()) {
        std::printf("DIFFERENT  %s\n", found.c_str());
        return 1;
      }
    }
    for (long i = 0; i < blocks; ++i) {
      const tle::LineWindow w = windowWith(kind, randomField(kind, r));
      tle::BlockSum sum;
      sum.startBlockSum(w.nameLine);
      const std::string found = compareBlock(w, tle::Text("NAME"), sum);
      if (!found.empty()) {
        std::printf("DIFFERENT  %s\n", found.c_str());
        return 1;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("same  %-13s %ld fields, %ld blocks  (%.1f s)\n", nameOf(kind), fields, blocks, seconds);
    std::fflush(stdout);
  }
  return 0;
}
