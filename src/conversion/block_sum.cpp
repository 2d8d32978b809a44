#include "conversion/block_sum.h"

namespace tle {

// The value that reading the single byte as a number gives, with "-"
// counting 1 and "+" counting 2: a digit reads as itself, every other
// single byte as zero.
int blockSumValue(unsigned char byte) {
  if (byte == '-') return 1;
  if (byte == '+') return 2;
  if (byte >= '1' && byte <= '9') return byte - '0';
  return 0;
}

void BlockSum::addText(std::string_view text) {
  int sum = blockSum;
  for (char c : text) sum += blockSumValue(static_cast<unsigned char>(c));
  blockSum = static_cast<std::int16_t>(sum);
}

}  // namespace tle
