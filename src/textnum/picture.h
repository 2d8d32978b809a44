// Picture formatting: values written into a picture text.
//
// A picture is a text of 0 to 255 bytes. "#" is a digit position and "."
// the decimal point of a numeric field; "&" is a text field that takes a
// whole text; every other byte is literal text, copied as it stands.
//
// setPicture makes a picture current; each formatting call then fills the
// next field of it, with the literal text before the field (the prefix)
// and after it up to the next field (the suffix), and moves on; after the
// last field it starts again from the first. The system sets a picture of
// one field before every value, so each call returns that field alone.
//
// A number is not converted anew. Its free-format text (number_text.h: a
// sign position, at most 16 significant digits, one trailing blank) is read
// back into digits and a point position, rounded half up (on the decimal
// text, away from zero for a negative value) to the field's decimal places
// and right-aligned with blanks:
//   - fieldWidth: the bytes of the numeric field, "." included; intPlaces
//     and decPlaces: the "#" before and after the ".";
//   - an exponent form is shifted into plain digits; below 10^-36 in
//     magnitude (exponent under -36) the value is taken as zero, with no
//     "-";
//   - a value below 1 gets one "0" before the point (none when the field
//     has no "#" before it); no point is written without decimal places;
//   - "-" stands directly in front of the first digit;
//   - a value whose integer digits (after the rounding) do not fit
//     intPlaces, or whose "-" finds no free place, is written as "%" and its
//     free-format text without the leading blank (a "-" stays), trailing
//     blank included, whatever the field's width: the overflow form.
// Digit positions beyond the 16 significant digits of the free-format text
// show "0".
//
//   "######.########" 105123.12345678 -> "105123.12345678"
//   "######.########" 99365.123456789 -> " 99365.12345679"  (from " 99365.12345678901 ")
//   "######.########" 1999999.5       -> "%1999999.5 "      (overflow form, 11 bytes)
//   "#####.####"      51.64165        -> "   51.6417"       (the text is " 51.64165 ")
//   "#####.####"      -12.5           -> "  -12.5000"
//   "#####.####"      -12345.5        -> "%-12345.5 "       (no place for the "-")
//   "#####.####"      359.99996       -> "  360.0000"
//   "#####.####"      9999.99996      -> "10000.0000"
//   "#####.####"      99999.99996     -> "%99999.99996 "    (13 bytes for a 10-byte field)
//   "#####.####"      0.5             -> "    0.5000"
//   "#####.####"      -0.00004        -> "   -0.0000"       (the "-" stays)
//   "#####.####"      -1E-37          -> "    0.0000"       (taken as zero)
//   "####.#######"    0.0006703       -> "   0.0006703"     (from " 6.703E-004 ")
//   "#####"           2.5             -> "    3"
//   "#####"           -0.4            -> "   -0"
//   "&"               " 1.2341E-004"  -> " 1.2341E-004"
//
// Reserved characters, which the system's own pictures never hold:
// "+", "-", "*", "$", "," and "^" belong to a numeric field and widen it
// like a position that stays blank; "!" and "\" are text fields like "&";
// "_" makes the byte after it literal.
//
// Errors (raised before anything is made): 5 from setPicture for a picture
// of 256 bytes or more (the previous picture is gone all the same and no
// picture is current); 5 from a formatting call when no picture is current
// or the picture holds no field; 13 when the next field is of the wrong
// kind (a text field for a number, a numeric field for a text); 6 for a NaN
// or an infinity, which have no free-format text.
//
// Formatting works in fixed work areas and allocates nothing but its
// result; setPicture keeps its own copy of the picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "textnum/extended.h"
#include "textnum/field_form.h"
#include "textnum/number_text.h"
#include "textnum/picture_field.h"
#include "textnum/text.h"

namespace tle {

// A numeric field measured once: for a picture that is this one field
// alone ("#" and at most one "."), set once and used for many values.
struct NumericField {
  int fieldWidth = 0;
  int intPlaces = 0;
  int decPlaces = 0;
};

constexpr NumericField numericField(std::string_view picture) {
  NumericField field;
  bool afterPoint = false;
  for (char c : picture) {
    ++field.fieldWidth;
    if (c == '.') {
      afterPoint = true;
    } else {
      (afterPoint ? field.decPlaces : field.intPlaces) += 1;
    }
  }
  return field;
}

// The room formatNumberInField needs at out: the longest text it gives
// (the field itself, or the overflow form: "%" and a free-format text of at
// most 24 bytes), and after it scratch room that it may overwrite with
// bytes that belong to nothing.
inline constexpr int numberInFieldScratch = 64;
constexpr int numberInFieldRoom(const NumericField& field) {
  return (field.fieldWidth > 25 ? field.fieldWidth : 25) + numberInFieldScratch;
}

// Writes value formatted into the field at out (numberInFieldRoom bytes of
// room) and returns the count of bytes: exactly what setPicture of the
// field's picture and then formatPictureNumber give, without walking a
// picture. Raises 6 for a NaN or an infinity, before anything is written.
//   numericField("#####.####"), 51.6416 -> "   51.6416"
int formatNumberInField(Extended value, const NumericField& field, char* out);

// formatTextInField, the field formed from the text a double was read
// from: textnum/picture_from_text.h.

// A whole number from 1 in a field without decimal places: its digits
// right-aligned, the same bytes as formatNumberInField of the value (and
// its room at out). Returns -1, having written nothing, for zero, a
// negative number, a field with decimal places or a number wider than the
// field's integer places.
//   numericField("#####"), 294 -> "  294"
//
// Why: a whole number below 2^52 has its digits exactly (generateDigits),
// and a field without decimal places drops none of them: nothing rounds,
// and the digits stand right-aligned behind blanks. (Inline, so that a
// caller's constant field unrolls it.)
inline int formatWholeInField(int value, const NumericField& field, char* out) {
  constexpr std::uint64_t tens[11] = {1,       10,       100,       1000,       10000,      100000,
                                      1000000, 10000000, 100000000, 1000000000, 10000000000};
  if (value < 1 || field.decPlaces != 0 || field.fieldWidth != field.intPlaces || field.fieldWidth > 10) return -1;
  if (static_cast<std::uint64_t>(value) >= tens[field.fieldWidth]) return -1;  // more digits than places
  // Blanks, then from the right the digits over them, two at a time.
  std::memset(out, ' ', static_cast<std::size_t>(field.fieldWidth));
  auto v = static_cast<unsigned>(value);
  int at = field.fieldWidth;
  for (; v >= 100; v /= 100) {
    at -= 2;
    std::memcpy(out + at, digitPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    std::memcpy(out + at - 2, digitPairs + 2 * v, 2);
  } else {
    out[at - 1] = static_cast<char>('0' + v);
  }
  return field.fieldWidth;
}

// The same from the value's digits (generateDigits of value), for a value
// whose digits are wanted for its free-format text too.
int formatDigitsInField(const DecimalDigits& digits, Extended value, const NumericField& field, char* out);

class PictureFormatter {
 public:
  static constexpr int maxPictureLength = picture_field::maxPictureLength;

  // Makes picture the current picture and starts at its first byte; code 5
  // for 256 bytes or more (the previous picture is discarded all the same).
  void setPicture(std::string_view picture);
  // The value in the next numeric field; codes 5, 13 and 6.
  Text formatPictureNumber(Extended value);
  // The same text, formed in the formatter's own buffer: valid until the
  // next formatting call. For writing the result at once without making a
  // string of it.
  std::string_view formatPictureNumberInPlace(Extended value);
  // The same text by the rule as it is stated: the free-format text formed
  // and read back. formatPictureNumber takes the digits straight from the
  // digit generator instead; this is the reference it is checked against.
  std::string_view formatPictureNumberByFreeText(Extended value);
  // The text in the next text field; codes 5 and 13.
  Text formatPictureText(const Text& text);

 private:
  // Copies the literal bytes from pictureCursor_ up to the next field into
  // out and returns the index of that field's first byte; raises 5 when
  // there is no picture or no field.
  int copyPrefix(char* out, int& length) const;
  // Copies the literal bytes from index up to the next field into out and
  // moves pictureCursor_ there (0 at the end of the picture).
  void copySuffix(int index, char* out, int& length);

  char picture_[maxPictureLength] = {};
  char result_[2 * maxPictureLength + 32];
  int pictureLength_ = 0;
  bool current_ = false;
  int pictureCursor_ = 0;
};

}  // namespace tle
