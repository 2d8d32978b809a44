// Prints src/textnum/power_of_ten_table.inc: the powers of ten from 10^-400
// to 10^400 as computedPowerOfTen works them out in the system's arithmetic
// mode, each significand as its 64 bits, so that the table holds exactly
// the computation's results.
//
//   build/tests/print_power_table > src/textnum/power_of_ten_table.inc
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "textnum/extended.h"
#include "textnum/power_of_ten.h"

int main() {
  tle::setArithmeticMode();
  std::printf(
      "// 10^p = m * 2^q for p from -%d to %d, as computedPowerOfTen gives them:\n"
      "// written by tests/textnum/print_power_table, held to the computation by\n"
      "// tests/textnum/power_of_ten_test.cpp. Each m is its 64-bit significand\n"
      "// times 2^-63.\n",
      tle::computedTableLimit, tle::computedTableLimit);
  for (int p = -tle::computedTableLimit; p <= tle::computedTableLimit; ++p) {
    const tle::PowerOfTen power = tle::computedPowerOfTen(p);
    // 1 <= m < 2: the integer bit set, the biased exponent that of 2^0.
    std::uint64_t significand;
    std::uint16_t exponent;
    std::memcpy(&significand, &power.m, sizeof significand);
    std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&power.m) + sizeof significand, sizeof exponent);
    if (exponent != 16383 || (significand >> 63) != 1) {
      std::fprintf(stderr, "print_power_table: 10^%d has m outside [1, 2)\n", p);
      return 1;
    }
    std::printf("{0x%016llxp-63L, %d},  // 10^%d\n", static_cast<unsigned long long>(significand), power.q, p);
  }
  return 0;
}
