// A numeric field formed straight from the text its double was read from.
// Inline, so that a caller's constant field folds into it.
#pragma once

#include <bit>
#include <cstring>

#include "textnum/field_form.h"
#include "textnum/picture.h"

namespace tle {

inline constexpr int textRoom = 16;
static_assert(textRoom == fieldFormRoom);

// The field formatted from the text a double was read from (readNumber,
// then rounded to a double), without the value: the same bytes as
// formatNumberInField of that double (and its room at out), for a text of
// blanks, digits and at most one point with no sign, no more decimals than
// the field has and at most intPlaces integer digits after its leading
// zeros, whose value is at least 0.01 and whose digits from the first
// significant one down to the field's last decimal place are at most 15,
// in a field of at most 32 bytes that has its point where the text's
// would stand right-aligned in it. Returns -1, having written nothing, for
// any other text. The text's buffer holds textRoom readable bytes (those
// after its length are read and not used).
//   numericField("#####.####"), " 51.6416" -> "   51.6416"
//   numericField("#####.####"), "  0.5"    -> "    0.5000"
//
// Why the text gives the same bytes as its double: let t be the text's
// value and v the double read from it, |v - t| < 1.2e-16 t (a rounding to
// 64 bits, then to 53). The field's last decimal place is 10^-decPlaces; at
// most 15 digits from t's first significant one down to it, and t >= 0.01,
// put the 16th significant digit of v at 10^-(decPlaces + 1) or lower, so
// its unit u is at most a tenth of the field's last place. For magnitudes
// from 0.01 to below 10^15 the power table is exact and generateDigits
// gives v's 16 digits rounded to within half a unit and a hair, so the
// digits' value g has |g - t| < 0.5 u + 1.2 u < 0.2 of the field's last
// place. t stands on the field's grid, so rounding g half up there (the
// picture's rounding) gives t itself, and t fits the integer places: the
// field shows t's own digits, right-aligned, "0" before the point when t is
// below 1, the decimals filled with zeros.
//
// The form, when given, is fieldFormOf(text, its length), found before.
inline int formatTextInField(const char* text, const FieldForm& form, const NumericField& field, char* out) {
  if (field.fieldWidth > 32 || field.intPlaces == 0 || field.decPlaces > 15) return -1;
  if (!form.plain) return -1;
  const int length = form.length;
  const int pointIndex = form.point;  // where the text's point stands, or would
  const unsigned beforePoint = (1u << pointIndex) - 1;
  const int intStart = std::countr_one(form.blanks | (form.zeros & beforePoint));  // leading zeros show nothing
  const int intDigits = pointIndex - intStart;
  const int decimals = form.points ? length - 1 - pointIndex : 0;
  if (decimals > field.decPlaces || intDigits > field.intPlaces) return -1;
  if (intDigits == 0) {
    // Below 1: at least 0.01 (so not zero either), a digit other than "0"
    // among the first two after the point.
    if (((3u << (pointIndex + 1)) & form.digits & ~form.zeros) == 0) return -1;
  } else if (intDigits + field.decPlaces > 15) {
    return -1;
  }
  if (field.decPlaces == 0 && form.points) return -1;  // no point in a whole field
  const int pointAt = field.fieldWidth - (field.decPlaces > 0 ? field.decPlaces + 1 : 0);
  const int placedAt = pointAt - pointIndex;  // the text placed with its point on the field's
  if (placedAt < 0) return -1;

  // Blanks, the text in its place, zeros after it; then its leading zeros
  // blanked, the "0" of a value below 1 and the point when the text has
  // none. Fixed-size moves: the bytes past the field are scratch room.
  std::memset(out, ' ', 32);
  char* placed = out + placedAt;
  std::memcpy(placed, text, textRoom);
  std::memset(placed + length, '0', 16);
  for (int k = 0; k < intStart; ++k)
    if (placed[k] == '0') placed[k] = ' ';
  if (intDigits == 0) out[pointAt - 1] = '0';
  if (field.decPlaces > 0) out[pointAt] = '.';
  return field.fieldWidth;
}

inline int formatTextInField(const char* text, int length, const NumericField& field, char* out) {
  return formatTextInField(text, fieldFormOf(text, length), field, out);
}

// The field formed from a text of digits that stands for a fraction: the
// whole number N the text reads as, divided by ten once per digit, each
// quotient rounded to a double (the eccentricity: "0006703" is 0.0006703).
// The same bytes as formatNumberInField of that double, without it, for a
// text of 1 to 12 digits, not all zeros, in a field of at least as many
// decimal places as the text has digits (and at most 12) and at least one
// integer place: blanks, "0", the point, the digits, zeros after them.
// Returns -1, having written nothing, for any other text. The text's buffer
// holds textRoom readable bytes.
//   numericField("####.#######"), "0006703" -> "   0.0006703"
//
// Why: t = N * 10^-L (L digits) lies on the field's grid and below 1. Each
// of the L quotients is rounded once to 64 bits and once to 53, so the
// double v has |v - t| < 12 * 1.2e-16 t; v's 16 digits (generateDigits) add
// at most half a unit of the 16th and a hair, 5.1e-16 t. So |g - t| < 2e-15,
// far below half of the field's last place (at least 5e-13): the picture's
// rounding of g half up gives t, and "0" stands before the point.
//
// The form, when given, is fieldFormOf(text, its length), found before.
inline int formatFractionTextInField(const char* text, const FieldForm& form, const NumericField& field, char* out) {
  const int length = form.length;
  if (length < 1 || length > field.decPlaces || field.decPlaces > 12 || field.intPlaces < 1 || field.fieldWidth > 32)
    return -1;
  const unsigned all = (1u << length) - 1;
  if (!form.plain || form.digits != all || form.zeros == all) return -1;
  const int pointAt = field.fieldWidth - field.decPlaces - 1;
  std::memset(out, ' ', 32);
  out[pointAt - 1] = '0';
  out[pointAt] = '.';
  std::memcpy(out + pointAt + 1, text, textRoom);
  std::memset(out + pointAt + 1 + length, '0', 16);
  return field.fieldWidth;
}

inline int formatFractionTextInField(const char* text, int length, const NumericField& field, char* out) {
  return formatFractionTextInField(text, fieldFormOf(text, length), field, out);
}

}  // namespace tle
