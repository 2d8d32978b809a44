#include "conversion/block_sum.h"

#include <array>

#if defined(__GNUC__) && !defined(__clang__)
// The texts added are a few bytes each: a plain loop over a table beats
// the vector code the compiler would make of it.
#pragma GCC optimize("no-tree-vectorize")
#endif

namespace tle {

void BlockSum::addText(std::string_view text) {
  static constexpr auto addsToBlockSum = [] {
    std::array<unsigned char, 256> value{};
    for (int byte = 0; byte < 256; ++byte)
      value[static_cast<std::size_t>(byte)] =
          static_cast<unsigned char>(blockSumValue(static_cast<unsigned char>(byte)));
    return value;
  }();
  int sum = blockSum;
  for (char c : text) sum += addsToBlockSum[static_cast<unsigned char>(c)];
  blockSum = static_cast<std::int16_t>(sum);
}

}  // namespace tle
