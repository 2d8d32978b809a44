// The system's arithmetic mode, set without the math library, and the
// rounding of screen places that stands in for std::lround.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "textnum/extended.h"

namespace tle {
namespace {

#if defined(__x86_64__) || defined(__i386__)
unsigned short x87ControlWord() {
  unsigned short word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
unsigned int sseStatus() {
  unsigned int status;
  __asm__ volatile("stmxcsr %0" : "=m"(status));
  return status;
}
void setSseStatus(unsigned int status) { __asm__ volatile("ldmxcsr %0" : : "m"(status)); }
#endif

// From every rounding direction, with every exception flag raised and the
// x87 unit at 53-bit precision, the mode comes back as the library would
// set it: to nearest, no flag, and the x87 unit at 64 bits.
TEST(ArithmeticMode, ComesBackFromAnyOtherMode) {
  for (int direction : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    std::fesetround(direction);
    std::feraiseexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    const unsigned short doublePrecision = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(doublePrecision));
    const unsigned int before = sseStatus();
#endif
    setArithmeticMode();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << direction;
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << direction;
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(x87ControlWord(), 0x037F) << direction;
    // The SSE unit keeps all but its flags and its rounding.
    EXPECT_EQ(sseStatus(), before & ~(0x3Fu | 0x6000u)) << direction;
#endif
    // The extended format at its full significand: 1 + 2^-63 is exact.
    volatile Extended one = 1;
    volatile Extended tiny = 0x1p-63L;
    EXPECT_NE(one + tiny, one);
  }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(ArithmeticMode, KeepsTheSseMasksAndFlushes) {
  const unsigned int saved = sseStatus();
  setSseStatus(saved | 0x8040u);  // flush to zero, denormals are zero
  setArithmeticMode();
  EXPECT_EQ(sseStatus() & 0x8040u, 0x8040u);
  EXPECT_EQ(sseStatus() & 0x1F80u, saved & 0x1F80u);
  setSseStatus(saved);
  setArithmeticMode();
}
#endif

// Half away from zero through the extended format, where |x| + 0.5 is
// exact for every double below 2^63. (The C library's lround is no
// reference on every system: on Windows its long has 32 bits, and msvcrt's
// rounds 0.49999999999999994 up.)
long long roundedAway(double x) {
  const long double away = std::floor(std::fabs(static_cast<long double>(x)) + 0.5L);
  return static_cast<long long>(x < 0 ? -away : away);
}

TEST(RoundHalfAway, AsLroundDoesOnEveryKindOfValue) {
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           3.0,
                           -3.0,
                           24.0,
                           80.0,
                           0.49999999999999994,
                           -0.49999999999999994,
                           1e15 + 0.5,
                           -1e15 - 0.5,
                           4503599627370495.5,
                           4503599627370497.0,
                           9007199254740993.0,
                           1e18,
                           -1e18};
  for (double value : values) EXPECT_EQ(roundHalfAway(value), roundedAway(value)) << value;
  for (int n = -2000; n <= 2000; ++n) {
    const double value = n / 8.0;
    EXPECT_EQ(roundHalfAway(value), roundedAway(value)) << value;
  }
}

}  // namespace
}  // namespace tle
