#include "conversion/block_sum.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tle {

namespace {

constexpr auto addsToBlockSum = [] {
  std::array<unsigned char, 256> value{};
  for (int byte = 0; byte < 256; ++byte)
    value[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(blockSumValue(static_cast<unsigned char>(byte)));
  return value;
}();

#if defined(__SSE2__)
// Sixteen bytes at once: each byte's value as blockSumValue gives it (with
// "+" worth `plus`), kept where `keep` is 0xFF, added up into the two
// 64-bit halves of the result. A byte minus "0" that is at most 9 as an
// unsigned byte is a digit and worth that difference; "-" and "+" are
// found by equality; every other byte stays zero. Each byte's value is at
// most 9, so the bytes never carry into each other.
__m128i sixteenValues(const unsigned char* bytes, const unsigned char* keep, __m128i plus) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  __m128i v = _mm_and_si128(d, isDigit);
  v = _mm_add_epi8(v, _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')), _mm_set1_epi8(1)));
  v = _mm_add_epi8(v, _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), plus));
  v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
  return _mm_sad_epu8(v, _mm_setzero_si128());
}

int total(__m128i halves) { return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)); }

constexpr unsigned char keepAll[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

}  // namespace

void BlockSum::addText(std::string_view text) {
  int sum = blockSum;
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i halves = _mm_setzero_si128();
  const __m128i plus = _mm_set1_epi8(2);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (; i + 16 <= text.size(); i += 16) halves = _mm_add_epi64(halves, sixteenValues(bytes + i, keepAll, plus));
  sum += total(halves);
#endif
  for (; i < text.size(); ++i) sum += addsToBlockSum[static_cast<unsigned char>(text[i])];
  blockSum = static_cast<std::int16_t>(sum);
}

int columnDigitSum(std::string_view line, const LineColumns& columns, int plusValue) {
  // The line's first columns in a buffer of the full width, the columns
  // it does not have left zero (worth nothing).
  alignas(16) unsigned char bytes[LineColumns::width] = {};
  const std::size_t taken = line.size() < sizeof bytes ? line.size() : sizeof bytes;
  std::memcpy(bytes, line.data(), taken);
#if defined(__SSE2__)
  const __m128i plus = _mm_set1_epi8(static_cast<char>(plusValue));
  __m128i halves = _mm_setzero_si128();
  for (std::size_t i = 0; i < sizeof bytes; i += 16)
    halves = _mm_add_epi64(halves, sixteenValues(bytes + i, columns.keep + i, plus));
  return total(halves);
#else
  int sum = 0;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    if (!columns.keep[i]) continue;
    sum += bytes[i] == '+' ? plusValue : addsToBlockSum[bytes[i]];
  }
  return sum;
#endif
}

}  // namespace tle
