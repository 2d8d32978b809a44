#include "textnum/picture.h"

#include <array>
#include <bit>
#include <cstring>

#include "textnum/fast_paths.h"
#include "textnum/number_text.h"
#include "trap/error_trap.h"

namespace tle {

using picture_field::composeFromDigits;
using picture_field::FieldShape;
using picture_field::formatNumberField;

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

// The result of one formatting call: prefix, field and suffix. The prefix
// and suffix come from a picture of at most 255 bytes and the field is at
// most the numeric field's width (part of the same picture) or an overflow
// form of at most 26 bytes, or a text cut to 255 bytes with its prefix.
constexpr int resultCapacity = 2 * PictureFormatter::maxPictureLength + 32;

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
  const int composed = fast_paths::references ? -1 : composeFromDigits(generated, shape, result_ + length);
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

// The numeric field of a number, composed by picture_field.
int formatNumberInField(Extended value, const NumericField& field, char* out) {
  DecimalDigits generated;
  if (!generateDigits(value, generated)) raiseError(code::overflow);
  return formatDigitsInField(generated, value, field, out);
}

int formatDigitsInField(const DecimalDigits& generated, Extended value, const NumericField& field, char* out) {
  const picture_field::FieldShape shape{field.fieldWidth, field.intPlaces, field.decPlaces};
  const int composed = fast_paths::references ? -1 : picture_field::composeFromDigits(generated, shape, out);
  if (composed >= 0) return composed;
  FreeText freeText;
  formatFree(value, freeText);
  int length = 0;
  picture_field::formatNumberField(freeText, shape, out, length);
  return length;
}

}  // namespace tle
