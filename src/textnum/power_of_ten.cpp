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

namespace {

PowerOfTen computedPower(int p) {
  Extended t = static_cast<Extended>(p) * log2OfTen;
  Extended whole = std::floor(t);
  Extended f = t - whole;
  Extended h = f / 2;
  Extended g = twoToPowerMinusOne(h);
  Extended u = g + 1;
  Extended m = u * u;
  return {m, static_cast<int>(whole)};
}

// The computed powers that doubles and singles need (|p| up to about 340,
// texts up to 324 + 18), worked out once: each is a pure function of p.
constexpr int rememberedLimit = 400;

struct RememberedPowers {
  PowerOfTen powers[2 * rememberedLimit + 1];
  PowerOfTen exact[exactPowerLimit + 1];
  RememberedPowers() {
    setArithmeticMode();  // the powers are worked out in the system's mode
    for (int p = -rememberedLimit; p <= rememberedLimit; ++p) powers[p + rememberedLimit] = computedPower(p);
    for (int p = 0; p <= exactPowerLimit; ++p) {
      std::uint64_t power = wholePowersOfTen[p];
      int q = static_cast<int>(std::bit_width(power)) - 1;
      // The power is exact in a double, hence in the extended format, and
      // the scaling by a power of two is exact.
      exact[p] = {static_cast<Extended>(power) * powerOfTwo(-q), q};
    }
  }
};

const RememberedPowers& remembered() {
  static const RememberedPowers powers;
  return powers;
}

}  // namespace

PowerOfTen powerOfTen(int p) {
  if (p >= 0 && p <= exactPowerLimit) return remembered().exact[p];
  if (p >= -rememberedLimit && p <= rememberedLimit) return remembered().powers[p + rememberedLimit];
  return computedPower(p);
}

}  // namespace tle
