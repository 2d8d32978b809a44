// The conversion's short ways against the rules as they are stated
// (tests/support/fast_paths.h), on inputs the fuzzer chooses.
//
// The first byte chooses what the rest is:
//   0  a field text, put through every field kind: readNumber against
//      readNumberExact (the same 80 bits), then the digits and the picture
//      of its stored value both ways;
//   1  a double (8 bytes, little-endian), then a single (4 bytes) if they
//      follow: the digit generator against the rule's steps, and the five
//      numeric pictures of the block from the digits against those of the
//      free-format text;
//   2  line 1, a line feed, line 2 (each cut to 255 bytes): the whole block
//      by composeBlock against the block by the rules, raised codes
//      included.
// Any disagreement is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/fast_path_fields.h"

namespace {

using namespace tle::fastpaths;
using tle::fuzz::fail;

void check(const std::string& found) {
  if (!found.empty()) fail("%s", found.c_str());
}

}  // namespace

TLE_FUZZ_INITIALIZE_ARITHMETIC_MODE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      if (rest.size() > 64) return 0;
      for (FieldKind kind : allFieldKinds) check(compareField(kind, rest));
      break;
    case 1: {
      if (rest.size() < 8) return 0;
      double d;
      std::memcpy(&d, rest.data(), 8);
      check(compareDigits(d));
      if (std::isfinite(d)) {
        for (std::string_view picture : {"######.########", "#####.####", "####.#######", "#####.########", "#####"})
          check(comparePicture(picture, d));
      }
      if (rest.size() >= 12) {
        float f;
        std::memcpy(&f, rest.data() + 8, 4);
        check(compareDigits(f));
      }
      break;
    }
    case 2: {
      const std::size_t cut = rest.find('\n');
      if (cut == std::string_view::npos) return 0;
      const std::string_view line1 = rest.substr(0, cut).substr(0, 255);
      const std::string_view line2 = rest.substr(cut + 1).substr(0, 255);
      const tle::LineWindow w{tle::Text("NAME"), tle::Text(line1), tle::Text(line2)};
      tle::BlockSum sum;
      sum.startBlockSum(w.nameLine);
      check(compareBlock(w, tle::Text("NAME"), sum));
      break;
    }
  }
  return 0;
}
