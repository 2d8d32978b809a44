#include "textnum/picture.h"

#include <array>
#include <cstring>

#include "trap/error_trap.h"
#include "textnum/number_text.h"

namespace tle {

namespace {

// The kinds of picture bytes: numeric field bytes ("#", ".", and the
// reserved "+ - * $ , ^"), text field bytes ("&", and the reserved "!" and
// "\"), and the rest.
enum : unsigned char { literalByte, numericByte, textByte };
constexpr auto pictureByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (unsigned char c : {'#', '.', '+', '-', '*', '$', ',', '^'}) kinds[c] = numericByte;
  for (unsigned char c : {'&', '!', '\\'}) kinds[c] = textByte;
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

// The same digits and point as reading the free-format text back gives,
// taken straight from the generated digits without forming the text: the
// free format only lays the digits out (and drops zeros at the end of a
// fraction, which round and pad to the same field). False for an exponent
// of four digits, which the text shows but its reading cuts to three.
bool readGeneratedDigits(const DecimalDigits& d, FieldDigits& f) {
  f.negative = d.sign == '-';
  std::memcpy(f.digits, d.digits, static_cast<std::size_t>(d.count));
  f.count = d.count;
  const bool exponentForm = d.exponent > 0 || -d.exponent > 16;
  if (!exponentForm) {
    // The point stands after D + E digits (none before it below 1).
    f.intCount = d.count + d.exponent;
    f.fracCount = -d.exponent;
    return true;
  }
  const int x = d.exponent + d.count - 1;  // the exponent form's decimal exponent
  if (x <= -1000 || x >= 1000) return false;
  f.intCount = 1;
  f.fracCount = d.count - 1;
  applyExponent(f, x);
  return true;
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
  FieldDigits f;
  if (!readGeneratedDigits(generated, f) || !composeField(f, shape, result_, length)) {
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
