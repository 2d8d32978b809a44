// The extended format: every computation of the system is carried out in it.
#pragma once

#include <limits>

namespace tle {

// 1 sign bit, 15-bit exponent, 64-bit significand with an explicit integer
// bit: the x87 format that long double is on x86-64.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the extended format with a 64-bit significand is required");

}  // namespace tle
