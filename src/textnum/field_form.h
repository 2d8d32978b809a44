// The plain form of an element field's text, found for sixteen bytes at
// once: blanks, then digits with at most one point, and nothing else. The
// text lies at the start of a buffer of fieldFormRoom readable bytes; the
// bytes past its length are read and not used.
//
//   " 51.6416" -> plain, 1 blank, point at 3, digits at 1..2 and 4..7
//   "-51.6416", "51.6 ", "1.2.3", "  " -> not plain
#pragma once

#include <bit>

#include "textnum/fast_paths.h"
#include "textnum/wide_bytes.h"

namespace tle {

inline constexpr int fieldFormRoom = 16;

struct FieldForm {
  bool plain = false;
  int length = 0;
  int point = 0;        // the point's index, or length when there is none
  unsigned digits = 0;  // bit i set when byte i is a digit
  unsigned zeros = 0;   // bit i set when byte i is "0"
  unsigned blanks = 0;  // the leading blanks
  unsigned points = 0;  // the point's bit, or 0
};

// One byte at a time: the reference, and the form where the wide paths
// are left out (textnum/wide_bytes.h).
inline FieldForm fieldFormOneByOne(const char* text, int length) {
  FieldForm form;
  form.length = length;
  if (length < 1 || length > fieldFormRoom) return form;
  bool inBlanks = true, plain = true;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    const unsigned bit = 1u << i;
    if (c == ' ' && inBlanks) {
      form.blanks |= bit;
      continue;
    }
    inBlanks = false;
    if (c >= '0' && c <= '9') {
      form.digits |= bit;
      if (c == '0') form.zeros |= bit;
    } else if (c == '.' && !form.points) {
      form.points = bit;
    } else {
      plain = false;
    }
  }
  form.plain = plain && form.digits != 0;
  form.point = form.points ? std::countr_zero(form.points) : length;
  return form;
}

// The form of a text of `length` bytes (1 to fieldFormRoom) from the
// classes of its bytes, bit i for byte i, no bit at or past the length: the
// digits, the "0"s, the points and the blanks.
inline FieldForm fieldFormOfClasses(int length, unsigned digits, unsigned zeros, unsigned points, unsigned blanks) {
  FieldForm form;
  form.length = length;
  const unsigned inText = length == 16 ? 0xFFFFu : (1u << length) - 1;
  form.digits = digits;
  form.zeros = zeros;
  form.points = points;
  form.blanks = blanks;
  // Blanks only in front (a run from the first byte), one point at most,
  // at least one digit.
  form.plain = (digits | points | blanks) == inText && digits != 0 && (blanks & (blanks + 1)) == 0 &&
               (points & (points - 1)) == 0;
  form.point = points ? std::countr_zero(points) : length;
  return form;
}

// Sixteen bytes at once where the processor allows.
inline FieldForm fieldFormOf(const char* text, int length) {
#if defined(TLE_WIDE_BYTES)
  if (fast_paths::references) [[unlikely]]
    return fieldFormOneByOne(text, length);
  if (length < 1 || length > fieldFormRoom) {
    FieldForm form;
    form.length = length;
    return form;
  }
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const unsigned inText = length == 16 ? 0xFFFFu : (1u << length) - 1;
  auto bitsOf = [inText](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & inText; };
  return fieldFormOfClasses(length, bitsOf(isDigit), bitsOf(_mm_cmpeq_epi8(x, _mm_set1_epi8('0'))),
                            bitsOf(_mm_cmpeq_epi8(x, _mm_set1_epi8('.'))),
                            bitsOf(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
#else
  return fieldFormOneByOne(text, length);
#endif
}

}  // namespace tle
