#include "textnum/power_of_ten.h"

#include <bit>
#include <cmath>

#include "textnum/extended.h"
#include "trap/error_trap.h"

namespace tle {

Extended twoToPowerMinusOne(Extended h) {
#if defined(__x86_64__) || defined(__i386__)
  Extended result;
  __asm__("f2xm1" : "=t"(result) : "0"(h));
  return result;
#else
  return std::expm1l(h * 0xb17217f7d1cf79acp-64L);  // ln 2 rounded to 64 bits
#endif
}

PowerOfTen computedPowerOfTen(int p) {
  Extended t = static_cast<Extended>(p) * log2OfTen;
  // floor(t) in integer steps, exact for every int p (|t| < 2^33): clang
  // calls the math library's floorl for std::floor, and the converter
  // loads no math library (textnum/extended.h).
  auto truncated = static_cast<long long>(t);
  if (static_cast<Extended>(truncated) > t) --truncated;
  Extended whole = static_cast<Extended>(truncated);
  Extended f = t - whole;
  Extended h = f / 2;
  Extended g = twoToPowerMinusOne(h);
  Extended u = g + 1;
  Extended m = u * u;
  return {m, static_cast<int>(truncated)};
}

namespace {

// 10^0 .. 10^18 as m * 2^q: each power is exact in the extended format and
// the division by 2^q is exact too, so the compiler works them out.
struct ExactPowers {
  PowerOfTen powers[exactPowerLimit + 1];
  constexpr ExactPowers() : powers{} {
    for (int p = 0; p <= exactPowerLimit; ++p) {
      const std::uint64_t power = wholePowersOfTen[p];
      const int q = static_cast<int>(std::bit_width(power)) - 1;
      powers[p] = {static_cast<Extended>(power) / static_cast<Extended>(std::uint64_t{1} << q), q};
    }
  }
};
constexpr ExactPowers exactPowers;

// The computed powers that doubles and singles need (|p| up to about 340,
// texts up to 324 + 18), as computedPowerOfTen gives them in the system's
// arithmetic mode. F2XM1 cannot run in a constant expression, and no other
// way of working out 2^h - 1 promises its last bit, so the table holds the
// results written out (tests/textnum/print_power_table prints it, and
// power_of_ten_test holds every entry to computedPowerOfTen). Being data, it
// costs a run nothing: working the 801 powers out at the first use took
// some 24,000 instructions, more than converting ten sets.
constexpr PowerOfTen computedPowers[2 * computedTableLimit + 1] = {
#include "textnum/power_of_ten_table.inc"
};

}  // namespace

PowerOfTen powerOfTen(int p) {
  if (p >= 0 && p <= exactPowerLimit) return exactPowers.powers[p];
  if (p >= -computedTableLimit && p <= computedTableLimit) return computedPowers[p + computedTableLimit];
  return computedPowerOfTen(p);
}

}  // namespace tle
