// compare_paths [FIELDS] [BLOCKS]
//
// The conversion's short ways against the rules as they are stated
// (tests/support/fast_paths.h), at length: FIELDS random fields of every
// kind (default 10,000,000), each read both ways and its value's digits and
// picture formed both ways, then BLOCKS whole blocks (default 200,000) over
// random fields of every kind. Prints one line per kind and exits 1 at the
// first disagreement, after printing it.
//
//   compare_paths 1000000 10000
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fast_path_fields.h"

int main(int argc, char** argv) {
  using namespace tle::fastpaths;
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
