// The classes of a whole element line's bytes, one bit per column: which
// are digits, which "0", which points and which blanks. Found once for the
// line, so that the form of each field is a few masks of its columns
// rather than a look at each of its bytes.
//
//   "2 25544  51.6416 ..." -> digit bits 2-6, 9-10, 12-15; blank bits 1, 7-8; point bit 11
#pragma once

#include <cstdint>

#include "elements/line_layout.h"
#include "textnum/wide_bytes.h"

namespace tle {

struct LineClasses {
  enum Class { digit, zero, point, blank };
  // Bit c - 1 for column c: columns 1 to 64 in low, those after in high.
  std::uint64_t low[4] = {};
  std::uint64_t high[4] = {};

  // The bits of columns first .. first + width - 1 (width at most 32), from bit 0.
  unsigned columns(Class k, int first, int width) const {
    const int from = first - 1;
    const std::uint64_t word = from == 0 ? low[k] : (low[k] >> from) | (high[k] << (64 - from));
    return static_cast<unsigned>(word & ((std::uint64_t{1} << width) - 1));
  }
};

// One byte at a time: the reference, and the classes where the wide paths
// are left out.
inline LineClasses classifyLineOneByOne(const char* line) {
  LineClasses classes;
  for (int i = 0; i < element_line::length; ++i) {
    const char c = line[i];
    const bool is[4] = {c >= '0' && c <= '9', c == '0', c == '.', c == ' '};
    for (int k = 0; k < 4; ++k) {
      if (!is[k]) continue;
      if (i < 64) {
        classes.low[k] |= std::uint64_t{1} << i;
      } else {
        classes.high[k] |= std::uint64_t{1} << (i - 64);
      }
    }
  }
  return classes;
}

// The classes of the element_line::length bytes at `line`; no byte after
// them is read.
inline LineClasses classifyLine(const char* line) {
#if defined(TLE_WIDE_BYTES)
  // Columns 1 to 64 in four pieces, then the sixteen bytes that end the
  // line, of which those after column 64 are kept.
  LineClasses classes;
  constexpr int tailFrom = element_line::length - 16;
  auto masks = [](const char* at, unsigned(&m)[4]) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    m[LineClasses::digit] =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
    m[LineClasses::zero] = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('0'))));
    m[LineClasses::point] = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))));
    m[LineClasses::blank] = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
  };
  unsigned m[4];
  for (int at = 0; at < 64; at += 16) {
    masks(line + at, m);
    for (int k = 0; k < 4; ++k) classes.low[k] |= std::uint64_t{m[k]} << at;
  }
  masks(line + tailFrom, m);
  for (int k = 0; k < 4; ++k) classes.high[k] = m[k] >> (64 - tailFrom);
  return classes;
#else
  return classifyLineOneByOne(line);
#endif
}

}  // namespace tle
