// Both element lines' digit sums, gathered bytewise in AVX2 registers,
// summed across: the last step of the one-pass sums (block_sum.cpp) and of
// the one-pass check of a set's lines (standard_set.cpp). Included only
// where those compile their AVX2 paths.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "conversion/block_sum.h"

namespace tle::avx2 {

// Each line's checksum sum and fields' sum, added bytewise (no byte over
// 255), as lineDigitSums gives them.
[[gnu::target("avx2"), gnu::always_inline]] inline SetLineSums foldLineSums(__m256i checksum1, __m256i fields1,
                                                                            __m256i checksum2, __m256i fields2) {
  const __m256i zero = _mm256_setzero_si256();
  // Each line's two sums side by side in its lanes (the checksum's in the
  // low half of each 64-bit lane, the fields' in the high), then the lanes
  // of the first line and of the second added apart: the first line's in
  // the low 64 bits, the second's in the high.
  const __m256i lanes1 =
      _mm256_or_si256(_mm256_sad_epu8(checksum1, zero), _mm256_slli_epi64(_mm256_sad_epu8(fields1, zero), 32));
  const __m256i lanes2 =
      _mm256_or_si256(_mm256_sad_epu8(checksum2, zero), _mm256_slli_epi64(_mm256_sad_epu8(fields2, zero), 32));
  const __m256i paired = _mm256_add_epi64(_mm256_unpacklo_epi64(lanes1, lanes2), _mm256_unpackhi_epi64(lanes1, lanes2));
  const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(paired), _mm256_extracti128_si256(paired, 1));
  const auto sums1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both));
  const auto sums2 = static_cast<std::uint64_t>(_mm_extract_epi64(both, 1));
  return {{static_cast<int>(sums1 & 0xFFFF'FFFFu), static_cast<int>(sums1 >> 32)},
          {static_cast<int>(sums2 & 0xFFFF'FFFFu), static_cast<int>(sums2 >> 32)}};
}

}  // namespace tle::avx2
