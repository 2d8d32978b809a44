// The block checksum: a digit sum over the texts of a set's fields, in
// which "-" counts 1, "+" counts 2 and the digits 1 to 9 their value;
// every other byte adds nothing. A block adds a constant 2 as well.
//
//   "NOAA 15" -> 6     "SAT+1" -> 3     "-1.2339E-005" -> 25
#pragma once

#include <cstdint>
#include <string_view>

namespace tle {

struct BlockSum {
  std::int16_t blockSum = 0;

  // Starts the sum of a set with its whole name line as read.
  void startBlockSum(std::string_view nameLine) {
    blockSum = 0;
    addText(nameLine);
  }
  void addText(std::string_view text);
  void addConstant(int value) { blockSum = static_cast<std::int16_t>(blockSum + value); }
};

// What one byte adds to a block checksum: the value that reading the single
// byte as a number gives (a digit itself, every other byte zero), with "-"
// counting 1 and "+" counting 2.
constexpr int blockSumValue(unsigned char byte) {
  if (byte == '-') return 1;
  if (byte == '+') return 2;
  if (byte >= '1' && byte <= '9') return byte - '0';
  return 0;
}

}  // namespace tle
