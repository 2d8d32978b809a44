#include "textnum/picture.h"

#include <array>
#include <bit>
#include <cstring>

#include "textnum/field_form.h"
#include "textnum/number_text.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

// The kinds of picture bytes: numeric field bytes ("#", ".", and the
// reserved "+ - * $ , ^"), text field bytes ("&", and the reserved "!" and
// "\"), and the rest.
enum : unsigned char { literalByte, numericByte, textByte };
constexpr auto pictureByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (char c : {'#', '.', '+', '-', '*', '$', ',', '^'}) kinds[static_cast<unsigned char>(c)] = numericByte;
  for (char c : {'&', '!', '\\'}) kinds[static_cast<unsigned char>(c)] = textByte;
  return kinds;
}();

bool isNumericFieldByte(char c) { return pictureByteKinds[static_cast<unsigned char>(c)] == numericByte; }

bool isTextFieldByte(char c) { return pictureByteKinds[static_cast<unsigned char>(c)] == textByte; }

bool isFieldByte(char c) { return isNumericFieldByte(c) || isTextFieldByte(c); }

constexpr char literalNext = '_';

// Below this decimal exponent a value is taken as zero.
constexpr int smallestExponent = -36;

// The result of one formatting call: prefix, field and suffix. The prefix
// and suffix come from a picture of at most 255 bytes and the field is at
// most the numeric field's width (part of the same picture) or an overflow
// form of at most 26 bytes, or a text cut to 255 bytes with its prefix.
constexpr int resultCapacity = 2 * PictureFormatter::maxPictureLength + 32;

// The digits of a number read back from its free-format text. They can
// gain up to 999 zeros from an exponent (three exponent digits are read),
// up to 255 zeros of decimal places and one carry digit.
constexpr int digitCapacity = 17 + 999 + 255 + 1 + 64;

struct FieldShape {
  int fieldWidth = 0;
  int intPlaces = 0;
  int decPlaces = 0;
};

// Measures the numeric field that starts at picture[start]: the longest
// run of numeric field bytes. "#" before the first "." are integer places,
// "#" after it decimal places; every byte of the run counts in the width.
FieldShape measureField(const char* picture, int length, int start) {
  FieldShape shape;
  bool afterPoint = false;
  for (int i = start; i < length && isNumericFieldByte(picture[i]); ++i) {
    ++shape.fieldWidth;
    if (picture[i] == '#') {
      (afterPoint ? shape.decPlaces : shape.intPlaces) += 1;
    } else if (picture[i] == '.') {
      afterPoint = true;
    }
  }
  return shape;
}

// The number being formatted: its digits and where the point stands.
struct FieldDigits {
  char digits[digitCapacity];
  int count = 0;
  int intCount = 0;
  int fracCount = 0;
  bool negative = false;
};

// Moves the point by the exponent x; below 10^-36 the value is taken as zero.
void applyExponent(FieldDigits& f, int x) {
  if (x == 0) return;
  if (x < smallestExponent) {
    f.digits[0] = '0';
    f.count = 1;
    f.intCount = 1;
    f.fracCount = 0;
    f.negative = false;
    return;
  }
  f.intCount += x;
  f.fracCount -= x;
  if (f.intCount < 0) {
    const int zeros = -f.intCount;
    std::memmove(f.digits + zeros, f.digits, static_cast<std::size_t>(f.count));
    std::memset(f.digits, '0', static_cast<std::size_t>(zeros));
    f.count += zeros;
    f.intCount = 0;
  }
  if (f.fracCount < 0) {
    std::memset(f.digits + f.count, '0', static_cast<std::size_t>(-f.fracCount));
    f.count += -f.fracCount;
    f.fracCount = 0;
  }
}

// Reads the free-format text back: sign, digits, point, exponent.
void readFreeText(const FreeText& freeText, FieldDigits& f) {
  bool inFraction = false;
  int x = 0;
  const char* text = freeText.bytes;
  const int length = freeText.length;
  int i = (length > 0 && text[0] == ' ') ? 1 : 0;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '-') {
      f.negative = true;
    } else if (c == '.') {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      f.digits[f.count++] = c;
      (inFraction ? f.fracCount : f.intCount) += 1;
    } else if (c == 'E') {
      ++i;
      bool exponentNegative = false;
      if (i < length && (text[i] == '+' || text[i] == '-')) {
        exponentNegative = text[i] == '-';
        ++i;
      }
      for (int taken = 0; taken < 3 && i < length && text[i] >= '0' && text[i] <= '9'; ++taken, ++i) {
        x = 10 * x + (text[i] - '0');
      }
      if (exponentNegative) x = -x;
      break;
    } else {
      break;  // the trailing blank
    }
  }
  applyExponent(f, x);
}

// The field composed straight from the generated digits, without forming
// the free-format text and reading it back: the free format only lays the
// digits out (and drops zeros at the end of a fraction, which round and pad
// to the same field). The digits are taken as if zeros stood in front of
// them and after them, wherever the point falls. Returns the length
// written, notFitting when the value needs the overflow form, or
// needsFreeText for an exponent of four digits, which the free-format text
// shows but its reading cuts to three.
constexpr int notFitting = -1;
constexpr int needsFreeText = -2;

// Fields of up to this width (every picture of the element block) are
// composed with copies of fixed length, which the compiler turns into a few
// stores; the bytes they put past the field are scratch (numberInFieldRoom).
constexpr int shortField = 24;

int composeFromDigits(const DecimalDigits& d, const FieldShape& shape, char* out) {
  bool negative = d.sign == '-';
  const char* digits = d.digits;
  int count = d.count;
  int intCount;
  if (d.exponent <= 0 && d.exponent >= -16) {
    intCount = count + d.exponent;  // the point stands after D + E digits
  } else {
    const int x = d.exponent + count - 1;  // the exponent form's decimal exponent
    if (x >= 1000) return needsFreeText;
    if (x < smallestExponent) {
      static constexpr char zero[17] = {'0'};
      digits = zero;
      count = 1;
      intCount = 1;
      negative = false;
    } else {
      intCount = 1 + x;
    }
  }
  if (intCount > shape.intPlaces) return notFitting;  // a carry only widens it
  int lead = 0;                                       // zeros in front of the digits
  if (intCount < 0) {
    lead = -intCount;
    intCount = 0;
  }

  // The kept digits, intCount + decPlaces of them, then the first dropped
  // one decides the rounding (half up on the magnitude). Zeros stand in
  // front of the digits and after them.
  const int keep = intCount + shape.decPlaces;
  constexpr int shortKept = shortField + 16;
  char kept[2 * PictureFormatter::maxPictureLength + 2 + 2 * 17];
  const bool short_ = shape.fieldWidth <= shortField && lead <= shortField;
  if (short_) {
    std::memset(kept, '0', shortKept + 17);
    std::memcpy(kept + lead, digits, 17);
    std::memset(kept + lead + count, '0', 17);
  } else {
    std::memset(kept, '0', static_cast<std::size_t>(keep));
    const int zerosInFront = lead < keep ? lead : keep;
    const int fromDigits = count < keep - zerosInFront ? count : keep - zerosInFront;
    if (fromDigits > 0) std::memcpy(kept + zerosInFront, digits, static_cast<std::size_t>(fromDigits));
  }
  const int dropped = keep - lead;
  bool carryOut = false;
  if (dropped >= 0 && dropped < count && digits[dropped] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) {
      kept[i] = static_cast<char>(kept[i] + 1);
    } else {
      carryOut = true;
      if (++intCount > shape.intPlaces) return notFitting;
    }
  }

  const int intWidth = intCount > 0 ? intCount : (shape.intPlaces > 0 ? 1 : 0);
  const int width = intWidth + (shape.decPlaces > 0 ? 1 + shape.decPlaces : 0) + (negative ? 1 : 0);
  if (width > shape.fieldWidth) return notFitting;  // no place for the "-"
  int at = shape.fieldWidth - width;
  if (short_) {
    std::memset(out, ' ', shortField);
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(at));
  }
  if (negative) out[at++] = '-';
  // The kept digits with the carry's "1" in front: intCount integer
  // digits, then the decimal places.
  if (carryOut) {
    out[at++] = '1';
  } else if (intCount == 0 && shape.intPlaces > 0) {
    out[at++] = '0';
  }
  const int keptInteger = carryOut ? intCount - 1 : intCount;
  if (short_) {
    std::memcpy(out + at, kept, shortField);
    at += keptInteger;
    if (shape.decPlaces > 0) {
      out[at++] = '.';
      std::memcpy(out + at, kept + keptInteger, shortField);
      at += shape.decPlaces;
    }
    return at;
  }
  std::memcpy(out + at, kept, static_cast<std::size_t>(keptInteger));
  at += keptInteger;
  if (shape.decPlaces > 0) {
    out[at++] = '.';
    std::memcpy(out + at, kept + keptInteger, static_cast<std::size_t>(shape.decPlaces));
    at += shape.decPlaces;
  }
  return at;
}

// Rounds the digits to the field and composes it into out; false when the
// value does not fit (nothing written then).
bool composeField(FieldDigits& f, const FieldShape& shape, char* out, int& outLength) {
  char* digits = f.digits;
  int& count = f.count;
  int& intCount = f.intCount;
  int& fracCount = f.fracCount;
  const bool negative = f.negative;
  // Round half up to decPlaces: only the first dropped digit decides.
  if (fracCount > shape.decPlaces) {
    const int kept = intCount + shape.decPlaces;
    if (digits[kept] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        digits[i] = static_cast<char>(digits[i] + 1);
      } else {
        std::memmove(digits + 1, digits, static_cast<std::size_t>(kept));
        digits[0] = '1';
        ++intCount;
      }
    }
    count = intCount + shape.decPlaces;
    fracCount = shape.decPlaces;
  } else if (fracCount < shape.decPlaces) {
    std::memset(digits + count, '0', static_cast<std::size_t>(shape.decPlaces - fracCount));
    count += shape.decPlaces - fracCount;
    fracCount = shape.decPlaces;
  }

  bool overflow = intCount > shape.intPlaces;

  // Compose the field from its last byte to its first.
  char field[PictureFormatter::maxPictureLength + 4];
  int start = static_cast<int>(sizeof field);
  if (!overflow) {
    for (int i = count - 1; i >= intCount; --i) field[--start] = digits[i];
    if (shape.decPlaces > 0) field[--start] = '.';
    if (intCount > 0) {
      for (int i = intCount - 1; i >= 0; --i) field[--start] = digits[i];
    } else if (shape.intPlaces > 0) {
      field[--start] = '0';
    }
    if (negative) field[--start] = '-';
    const int composed = static_cast<int>(sizeof field) - start;
    if (composed > shape.fieldWidth) overflow = true;
    while (!overflow && static_cast<int>(sizeof field) - start < shape.fieldWidth) field[--start] = ' ';
  }

  if (overflow) return false;
  const int width = static_cast<int>(sizeof field) - start;
  std::memcpy(out + outLength, field + start, static_cast<std::size_t>(width));
  outLength += width;
  return true;
}

// The overflow form: "%" and the free-format text without its leading
// blank, trailing blank included.
void writeOverflow(const FreeText& freeText, char* out, int& outLength) {
  out[outLength++] = '%';
  const int skip = freeText.bytes[0] == ' ' ? 1 : 0;
  std::memcpy(out + outLength, freeText.bytes + skip, static_cast<std::size_t>(freeText.length - skip));
  outLength += freeText.length - skip;
}

// Formats the number of free-format text freeText into a numeric field of
// the given shape and appends the field (or the overflow form) to out.
void formatNumberField(const FreeText& freeText, const FieldShape& shape, char* out, int& outLength) {
  FieldDigits f;
  readFreeText(freeText, f);
  if (!composeField(f, shape, out, outLength)) writeOverflow(freeText, out, outLength);
}

}  // namespace

int formatNumberInField(Extended value, const NumericField& field, char* out) {
  DecimalDigits generated;
  if (!generateDigits(value, generated)) raiseError(code::overflow);
  return formatDigitsInField(generated, value, field, out);
}

int formatDigitsInField(const DecimalDigits& generated, Extended value, const NumericField& field, char* out) {
  const FieldShape shape{field.fieldWidth, field.intPlaces, field.decPlaces};
  const int composed = composeFromDigits(generated, shape, out);
  if (composed >= 0) return composed;
  FreeText freeText;
  formatFree(value, freeText);
  int length = 0;
  formatNumberField(freeText, shape, out, length);
  return length;
}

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
int formatTextInField(const char* text, int length, const NumericField& field, char* out) {
  if (field.fieldWidth > 32 || field.intPlaces == 0 || field.decPlaces > 15) return -1;
  const FieldForm form = fieldFormOf(text, length);
  if (!form.plain) return -1;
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

// A whole number below 2^52 has its digits exactly (generateDigits), and a
// field without decimal places drops none of them: nothing rounds, and the
// digits stand right-aligned behind blanks.
int formatWholeInField(int value, const NumericField& field, char* out) {
  if (value < 1 || field.decPlaces != 0 || field.fieldWidth != field.intPlaces || field.fieldWidth > 10) return -1;
  char digits[10];
  int count = 0;
  for (unsigned v = static_cast<unsigned>(value); v != 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  if (count > field.intPlaces) return -1;
  const int blanks = field.fieldWidth - count;
  for (int i = 0; i < blanks; ++i) out[i] = ' ';
  for (int i = 0; i < count; ++i) out[blanks + i] = digits[count - 1 - i];
  return field.fieldWidth;
}

void PictureFormatter::setPicture(std::string_view picture) {
  current_ = false;
  pictureLength_ = 0;
  pictureCursor_ = 0;
  if (picture.size() > static_cast<std::size_t>(maxPictureLength)) raiseError(code::invalidArgument);
  if (!picture.empty()) std::memcpy(picture_, picture.data(), picture.size());
  pictureLength_ = static_cast<int>(picture.size());
  current_ = true;
}

int PictureFormatter::copyPrefix(char* out, int& length) const {
  if (!current_) raiseError(code::invalidArgument);
  int i = pictureCursor_;
  while (i < pictureLength_ && !isFieldByte(picture_[i])) {
    if (picture_[i] == literalNext && i + 1 < pictureLength_) ++i;
    out[length++] = picture_[i++];
  }
  if (i == pictureLength_) raiseError(code::invalidArgument);  // no field at all
  return i;
}

void PictureFormatter::copySuffix(int index, char* out, int& length) {
  int i = index;
  while (i < pictureLength_ && !isFieldByte(picture_[i])) {
    if (picture_[i] == literalNext && i + 1 < pictureLength_) ++i;
    out[length++] = picture_[i++];
  }
  pictureCursor_ = i < pictureLength_ ? i : 0;
}

std::string_view PictureFormatter::formatPictureNumberInPlace(Extended value) {
  static_assert(sizeof result_ >= resultCapacity);
  int length = 0;
  const int fieldStart = copyPrefix(result_, length);
  if (isTextFieldByte(picture_[fieldStart])) raiseError(code::wrongPictureField);
  DecimalDigits generated;
  if (!generateDigits(value, generated)) raiseError(code::overflow);

  const FieldShape shape = measureField(picture_, pictureLength_, fieldStart);
  const int composed = composeFromDigits(generated, shape, result_ + length);
  if (composed >= 0) {
    length += composed;
  } else {
    FreeText freeText;
    formatFree(value, freeText);
    formatNumberField(freeText, shape, result_, length);
  }
  copySuffix(fieldStart + shape.fieldWidth, result_, length);
  return std::string_view(result_, static_cast<std::size_t>(length));
}

std::string_view PictureFormatter::formatPictureNumberByFreeText(Extended value) {
  int length = 0;
  const int fieldStart = copyPrefix(result_, length);
  if (isTextFieldByte(picture_[fieldStart])) raiseError(code::wrongPictureField);
  FreeText freeText;
  if (!formatFree(value, freeText)) raiseError(code::overflow);
  const FieldShape shape = measureField(picture_, pictureLength_, fieldStart);
  formatNumberField(freeText, shape, result_, length);
  copySuffix(fieldStart + shape.fieldWidth, result_, length);
  return std::string_view(result_, static_cast<std::size_t>(length));
}

Text PictureFormatter::formatPictureNumber(Extended value) { return Text(formatPictureNumberInPlace(value)); }

Text PictureFormatter::formatPictureText(const Text& text) {
  char result[resultCapacity];
  int length = 0;
  const int fieldStart = copyPrefix(result, length);
  if (isNumericFieldByte(picture_[fieldStart])) raiseError(code::wrongPictureField);

  // The prefix and the text together are cut at 255 bytes.
  int taken = text.length();
  if (length + taken > maxPictureLength) taken = maxPictureLength - length;
  if (taken > 0) std::memcpy(result + length, text.data(), static_cast<std::size_t>(taken));
  length += taken;
  copySuffix(fieldStart + 1, result, length);
  return Text(std::string_view(result, static_cast<std::size_t>(length)));
}

}  // namespace tle
