#include "textnum/picture_field.h"

#include <cstring>

#include "trap/error_trap.h"

namespace tle {
namespace picture_field {
namespace {

// Below this decimal exponent a value is taken as zero.
constexpr int smallestExponent = -36;

// The digits of a number read back from its free-format text. They can
// gain up to 999 zeros from an exponent (three exponent digits are read),
// up to 255 zeros of decimal places and one carry digit.
constexpr int digitCapacity = 17 + 999 + 255 + 1 + 64;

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

}  // namespace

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
  char kept[2 * maxPictureLength + 2 + 2 * 17];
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

namespace {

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
  char field[maxPictureLength + 4];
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

}  // namespace

// Formats the number of free-format text freeText into a numeric field of
// the given shape and appends the field (or the overflow form) to out.
void formatNumberField(const FreeText& freeText, const FieldShape& shape, char* out, int& outLength) {
  FieldDigits f;
  readFreeText(freeText, f);
  if (!composeField(f, shape, out, outLength)) writeOverflow(freeText, out, outLength);
}

}  // namespace picture_field
}  // namespace tle
