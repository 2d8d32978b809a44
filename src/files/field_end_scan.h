// The scans for the end of a plain field as inline bodies: byte by byte,
// sixteen bytes at a time (SSE2) and thirty-two (AVX2). The functions of
// field_reader.h are made of them (field_reader_scan.cpp), and the reading
// of a window's lines (readInputFields) builds them into its own code, one
// width in each of its two forms, so that no line pays a call and the
// setting up of the scan's constants.
#pragma once

#include <array>
#include <bit>

#include "files/file_slot.h"
#include "textnum/wide_bytes.h"

#if defined(TLE_WIDE_BYTES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TLE_AVX2_SCAN 1
#endif

namespace tle::field_end {

inline constexpr std::array<bool, 256> endsPlainRun = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c :
       {static_cast<unsigned char>(','), static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n'), endMark})
    ends[c] = true;
  return ends;
}();

inline int byteByByte(const unsigned char* bytes, int count) {
  int taken = 0;
  while (taken < count && !endsPlainRun[bytes[taken]]) ++taken;
  return taken;
}

// Sixteen bytes at a time (SSE2) and thirty-two (AVX2), with their
// constants set up once where a reading of several fields builds them in:
// the first byte that can end a plain field, as byteByByte finds it. By32
// is built only into functions compiled for AVX2.
struct By16 {
#if defined(TLE_WIDE_BYTES)
  __m128i comma = _mm_set1_epi8(','), crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'),
          mark = _mm_set1_epi8(static_cast<char>(endMark));
#endif
  [[gnu::always_inline]] int find(const unsigned char* bytes, int count) const {
    int taken = 0;
#if defined(TLE_WIDE_BYTES)
    while (taken + 16 <= count) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + taken));
      const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, crs)),
                                        _mm_or_si128(_mm_cmpeq_epi8(block, lfs), _mm_cmpeq_epi8(block, mark)));
      const int found = _mm_movemask_epi8(ends);
      if (found != 0) return taken + std::countr_zero(static_cast<unsigned>(found));
      taken += 16;
    }
#endif
    return taken + byteByByte(bytes + taken, count - taken);
  }
};

#if defined(TLE_AVX2_SCAN)
struct By32 {
  __m256i comma, crs, lfs, mark;
  [[gnu::target("avx2"), gnu::always_inline]] By32()
      : comma(_mm256_set1_epi8(',')),
        crs(_mm256_set1_epi8('\r')),
        lfs(_mm256_set1_epi8('\n')),
        mark(_mm256_set1_epi8(static_cast<char>(endMark))) {}
  [[gnu::target("avx2"), gnu::always_inline]] int find(const unsigned char* bytes, int count) const {
    int taken = 0;
    while (taken + 32 <= count) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + taken));
      const __m256i ends =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, comma), _mm256_cmpeq_epi8(block, crs)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(block, lfs), _mm256_cmpeq_epi8(block, mark)));
      const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(ends));
      if (found != 0) return taken + std::countr_zero(found);
      taken += 32;
    }
    return taken + By16Tail(bytes + taken, count - taken);
  }
  [[gnu::target("avx2"), gnu::always_inline]] int By16Tail(const unsigned char* bytes, int count) const {
    int taken = 0;
    if (taken + 16 <= count) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm256_castsi256_si128(comma)),
                                                     _mm_cmpeq_epi8(block, _mm256_castsi256_si128(crs))),
                                        _mm_or_si128(_mm_cmpeq_epi8(block, _mm256_castsi256_si128(lfs)),
                                                     _mm_cmpeq_epi8(block, _mm256_castsi256_si128(mark))));
      const int found = _mm_movemask_epi8(ends);
      if (found != 0) return std::countr_zero(static_cast<unsigned>(found));
      taken = 16;
    }
    return taken + byteByByte(bytes + taken, count - taken);
  }
};
#endif

}  // namespace tle::field_end
