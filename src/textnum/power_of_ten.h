// Powers of ten in the extended format, shared by both directions of the
// number conversions.
//
// powerOfTen(p) gives 10^p as m * 2^q with 1 <= m < 2:
//
//   - 0 <= p <= 18: from a table of the doubles 10^0 .. 10^18, all exact, so
//     m and q are exact.                      powerOfTen(3)  -> m = 1.953125, q = 9
//   - any other p: computed, with a deliberate and fixed sequence of
//     roundings, each to a 64-bit significand, ties to even:
//       t = p * log2(10)        (log2(10) rounded to 64 bits, product rounded)
//       q = floor(t)            f = t - q   (exact, 0 <= f < 1)
//       h = f / 2               (exact, below 0.5)
//       g = 2^h - 1             (within one unit in the 64th bit: twoToPowerMinusOne)
//       m = (g + 1)^2           (the sum rounded, then the square rounded)
//     The last digit of a free-format text depends on exactly these steps,
//     so they must not be replaced by a more exact route.
//                                             powerOfTen(-1) -> m ~ 1.6, q = -4
//
// Everything here is pure, allocates nothing, and assumes the system's
// arithmetic mode (64-bit significand, round to nearest). The powers up
// to 10^400 either way are constant tables: looking one up costs no
// arithmetic.
#pragma once

#include <cstdint>

#include "textnum/extended.h"

namespace tle {

// log10(2) and log2(10), each rounded to a 64-bit significand.
inline constexpr Extended log10OfTwo = 0x9a209a84fbcff799p-65L;
inline constexpr Extended log2OfTen = 0xd49a784bcd1b8afep-62L;

// e * log10OfTwo in the extended format rounded to a whole number (ties to
// even), for every e of the extended range (-16445 to 16384), in integer
// arithmetic: log10(2) * 2^32 is 1292913986.28..., so the 32.32 fixed-point
// product is off by less than 1.1e-6 for such e, and no e of that range has
// e * log10(2) that close to a half (tests/textnum go through every one).
constexpr int decimalExponentEstimate(int e) {
  return static_cast<int>((static_cast<std::int64_t>(e) * 1292913986 + (std::int64_t{1} << 31)) >> 32);
}

// The largest power of ten held in the exact table.
inline constexpr int exactPowerLimit = 18;

// 10^0 .. 10^19 as whole numbers: the exact table's powers (every one up to
// 10^18 fits a double exactly, 5^18 < 2^53) and the last one of 64 bits.
inline constexpr std::uint64_t wholePowersOfTen[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// 10^0 .. 10^18 in the extended format, each exact: a product or quotient
// with one of them is the same single rounding as with m and then the
// exact scaling by 2^q, because scaling by a power of two neither rounds
// nor moves a rounding boundary.
inline constexpr Extended exactPowersOfTen[exactPowerLimit + 1] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                                                   1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                                                   1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

struct PowerOfTen {
  Extended m;  // 1 <= m < 2
  int q;       // 10^p = m * 2^q
};

PowerOfTen powerOfTen(int p);

// 10^p by the sequence of roundings above, whatever p: what powerOfTen
// gives outside the exact table, from a table of its results for |p| up to
// 400 and by this computation beyond. In the system's arithmetic mode.
PowerOfTen computedPowerOfTen(int p);

// The bounds of that table.
inline constexpr int computedTableLimit = 400;

// 2^h - 1 for 0 <= h < 0.5, within one unit in the 64th significant bit of
// the exact value. On the x87 unit this is its F2XM1 instruction, whose
// error is below one unit in the last place.
Extended twoToPowerMinusOne(Extended h);

}  // namespace tle
