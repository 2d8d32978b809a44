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
inline void setArithmeticMode() {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // Precision control 11 (64-bit significand), rounding control 00 (to
  // nearest), every exception masked.
  unsigned short controlWord = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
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
