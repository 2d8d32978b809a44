// readNumber on the radix forms: &H hexadecimal, &O/&Q/& octal and &B
// binary, as 16-bit whole numbers.
#include <gtest/gtest.h>

#include "exact_cases.h"
#include "textnum/text_number.h"

namespace tle {
namespace {

TEST(ReadNumberTest, RadixForms) {
  expectExact({
      {"&H1F", 31},    {"&h1f", 31},    {"&HFFFF", -1}, {"&H8000", -32768}, {"&H7FFF", 32767}, {"&H10000", 0.0L},
      {"&H0FFFF", -1}, {"&17", 15},     {"&O17", 15},   {"&o17", 15},       {"&Q17", 15},      {"&q17", 15},
      {"&B101", 5},    {"&b101", 5},    {"&", 0.0L},    {"&H", 0.0L},       {"&8", 0.0L},      {"&HG", 0.0L},
      {"&H-1", 0.0L},  {"&H1G", 1},     {"&B102", 2},   {"&177777", -1},    {"&200000", 0.0L}, {"&O", 0.0L},
      {"  &H10", 16},  {"-&H10", 0.0L}, {"&Hzz", 0.0L}, {"& 1", 0.0L},
  });
}

}  // namespace
}  // namespace tle
