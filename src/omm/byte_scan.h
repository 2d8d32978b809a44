// The scans of the document readers for the end of a plain run: sixteen
// bytes at a time where the processor has SSE2 (textnum/wide_bytes.h),
// byte by byte otherwise. The byte-by-byte twins are the references: the
// tests hold the two against each other.
//
// Each returns the first byte in [at, end) that ends the run, or end.
#pragma once

#include <bit>

#include "textnum/fast_paths.h"
#include "textnum/wide_bytes.h"

namespace tle::omm::scan {

// A JSON string's run ends at its closing quote, an escape, or a control
// byte (below 0x20), which JSON does not allow in a string.
inline bool endsJsonString(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }
// A plain CSV field ends at the comma or at a line end.
inline bool endsCsvField(char c) { return c == ',' || c == '\r' || c == '\n'; }

inline const char* lineEndByBytes(const char* at, const char* end) {
  while (at != end && *at != '\n') ++at;
  return at;
}

inline const char* equalsOrLineEndByBytes(const char* at, const char* end) {
  while (at != end && *at != '=' && *at != '\n') ++at;
  return at;
}

inline const char* jsonStringEndByBytes(const char* at, const char* end) {
  while (at != end && !endsJsonString(*at)) ++at;
  return at;
}

inline const char* csvFieldEndByBytes(const char* at, const char* end) {
  while (at != end && !endsCsvField(*at)) ++at;
  return at;
}

inline const char* jsonStringEnd(const char* at, const char* end) {
#if defined(TLE_WIDE_BYTES)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), lastControl = _mm_set1_epi8(0x1F);
  while (end - at >= 16 && !fast_paths::references) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // A byte is at most 0x1F when its unsigned minimum with 0x1F is itself.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
    if (const int found = _mm_movemask_epi8(ends)) return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#endif
  return jsonStringEndByBytes(at, end);
}

inline const char* csvFieldEnd(const char* at, const char* end) {
#if defined(TLE_WIDE_BYTES)
  const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - at >= 16 && !fast_paths::references) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)), _mm_cmpeq_epi8(bytes, lf));
    if (const int found = _mm_movemask_epi8(ends)) return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#endif
  return csvFieldEndByBytes(at, end);
}

// The line feed that ends a line.
inline const char* lineEnd(const char* at, const char* end) {
#if defined(TLE_WIDE_BYTES)
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - at >= 16 && !fast_paths::references) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))
      return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#endif
  return lineEndByBytes(at, end);
}

// A KVN line's "=", or the line feed of a line without one.
inline const char* equalsOrLineEnd(const char* at, const char* end) {
#if defined(TLE_WIDE_BYTES)
  const __m128i equals = _mm_set1_epi8('='), lf = _mm_set1_epi8('\n');
  while (end - at >= 16 && !fast_paths::references) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, equals), _mm_cmpeq_epi8(bytes, lf))))
      return at + std::countr_zero(static_cast<unsigned>(found));
    at += 16;
  }
#endif
  return equalsOrLineEndByBytes(at, end);
}

}  // namespace tle::omm::scan
