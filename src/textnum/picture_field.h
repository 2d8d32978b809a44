// The numeric field of a picture, formed from a number's digits: the
// rounding to the field's places, the overflow form, and the composition
// straight from generated digits. PictureFormatter and the block writer's
// fields both go through here.
#pragma once

#include "textnum/number_text.h"

namespace tle::picture_field {

// The longest picture, in bytes (PictureFormatter::maxPictureLength).
inline constexpr int maxPictureLength = 255;

struct FieldShape {
  int fieldWidth = 0;
  int intPlaces = 0;
  int decPlaces = 0;
};

// The field composed straight from generated digits: the length written,
// or a negative answer where the value needs the overflow form or its
// free-format text (then formatNumberField).
int composeFromDigits(const DecimalDigits& d, const FieldShape& shape, char* out);

// Formats the number of free-format text freeText into a numeric field of
// the given shape and appends the field (or the overflow form) to out.
void formatNumberField(const FreeText& freeText, const FieldShape& shape, char* out, int& outLength);

}  // namespace tle::picture_field
