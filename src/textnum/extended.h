// The extended format: every computation of the system is carried out in it.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tle {

// 1 sign bit, 15-bit exponent, 64-bit significand with an explicit integer
// bit: the x87 format that long double is on x86-64.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "the extended format with a 64-bit significand is required");

// The system's arithmetic mode: the x87 unit at 64-bit significand
// precision with rounding to nearest, ties to even, and no pending
// exception. Set at start and again after every raised error, by the
// driver where it catches it.
//
// On x86 the two units' registers are set directly: the same effect as
// feclearexcept(FE_ALL_EXCEPT) and fesetround(FE_TONEAREST), without the
// math library, which the program then need not load at its start (some
// 27,000 instructions of a short run).
inline void setArithmeticMode() {
#if defined(__x86_64__) || defined(__i386__)
  // The x87 unit: its exception flags cleared, then precision control 11
  // (64-bit significand), rounding control 00 (to nearest), every exception
  // masked.
  unsigned short controlWord = 0x037F;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
#if defined(__SSE__)
  // The SSE unit: its exception flags (bits 0 to 5) and rounding control
  // (bits 13 and 14) cleared, its masks and the rest kept.
  unsigned int status;
  __asm__ volatile("stmxcsr %0" : "=m"(status));
  status &= ~(0x3Fu | 0x6000u);
  __asm__ volatile("ldmxcsr %0" : : "m"(status));
#endif
#else
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#endif
}

// x rounded to the nearest whole number, halves away from zero, as
// std::lround does, for |x| below 2^63 (every screen place); in integer
// steps, so that the program needs no math library for it.
inline long long roundHalfAway(double x) {
  const auto whole = static_cast<long long>(x);        // toward zero, exact
  const double rest = x - static_cast<double>(whole);  // exact; 0 from 2^52 up
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

// 2^n as an extended number, exactly, for -16382 <= n <= 16383: the
// encoding put together directly. Multiplying by it is exact wherever the
// product stays a normal extended number, as it does for every power the
// conversions use, and costs one multiplication instead of a library call.
inline Extended powerOfTwo(int n) {
  unsigned char bytes[sizeof(Extended)] = {};
  const std::uint64_t significand = std::uint64_t{1} << 63;
  const std::uint16_t exponent = static_cast<std::uint16_t>(16383 + n);
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &exponent, 2);
  Extended value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// x rounded to a whole number in the current rounding mode (to nearest,
// ties to even, in the system's mode), for |x| below 2^63.
inline long long roundToWhole(Extended x) {
#if defined(__x86_64__) || defined(__i386__)
  long long whole;
  __asm__("fistpll %0" : "=m"(whole) : "t"(x) : "st");
  return whole;
#else
  return std::llrint(x);
#endif
}

}  // namespace tle
