// The scans for the end of a plain field: byte by byte, sixteen bytes at a
// time (SSE2) and thirty-two (AVX2, where the processor has it).
#include <array>
#include <bit>

#include "files/field_reader.h"
#include "textnum/wide_bytes.h"

#if defined(TLE_WIDE_BYTES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TLE_AVX2_SCAN 1
#endif

namespace tle {

namespace {

constexpr int cr = 13;
constexpr int lf = 10;

constexpr std::array<bool, 256> endsPlainRun = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c :
       {static_cast<unsigned char>(','), static_cast<unsigned char>(cr), static_cast<unsigned char>(lf), endMark})
    ends[c] = true;
  return ends;
}();

}  // namespace

int findFieldEndByteByByte(const unsigned char* bytes, int count) {
  int taken = 0;
  while (taken < count && !endsPlainRun[bytes[taken]]) ++taken;
  return taken;
}

int findFieldEndBy16(const unsigned char* bytes, int count) {
  int taken = 0;
#if defined(TLE_WIDE_BYTES)
  // Sixteen bytes at a time while they are all inside the count.
  const __m128i comma = _mm_set1_epi8(','), crs = _mm_set1_epi8(cr), lfs = _mm_set1_epi8(lf),
                mark = _mm_set1_epi8(static_cast<char>(endMark));
  while (taken + 16 <= count) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + taken));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, crs)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, lfs), _mm_cmpeq_epi8(block, mark)));
    const int found = _mm_movemask_epi8(ends);
    if (found != 0) return taken + std::countr_zero(static_cast<unsigned>(found));
    taken += 16;
  }
#endif
  return taken + findFieldEndByteByByte(bytes + taken, count - taken);
}

#if defined(TLE_AVX2_SCAN)

bool wideFieldEndScan() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

// Thirty-two bytes at a time while they are all inside the count, then
// sixteen, then one by one.
[[gnu::target("avx2")]] int findFieldEndBy32(const unsigned char* bytes, int count) {
  int taken = 0;
  const __m256i comma = _mm256_set1_epi8(','), crs = _mm256_set1_epi8(cr), lfs = _mm256_set1_epi8(lf),
                mark = _mm256_set1_epi8(static_cast<char>(endMark));
  while (taken + 32 <= count) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + taken));
    const __m256i ends =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, comma), _mm256_cmpeq_epi8(block, crs)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(block, lfs), _mm256_cmpeq_epi8(block, mark)));
    const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(ends));
    if (found != 0) return taken + std::countr_zero(found);
    taken += 32;
  }
  if (taken + 16 <= count) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + taken));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm256_castsi256_si128(comma)),
                                                   _mm_cmpeq_epi8(block, _mm256_castsi256_si128(crs))),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, _mm256_castsi256_si128(lfs)),
                                                   _mm_cmpeq_epi8(block, _mm256_castsi256_si128(mark))));
    const int found = _mm_movemask_epi8(ends);
    if (found != 0) return taken + std::countr_zero(static_cast<unsigned>(found));
    taken += 16;
  }
  return taken + findFieldEndByteByByte(bytes + taken, count - taken);
}

#else

bool wideFieldEndScan() { return false; }
int findFieldEndBy32(const unsigned char* bytes, int count) { return findFieldEndBy16(bytes, count); }

#endif

// Until this is set at the start, findFieldEnd takes the sixteen-byte scan,
// which gives the same answers.
const bool field_end_scan::wide = wideFieldEndScan();

}  // namespace tle
