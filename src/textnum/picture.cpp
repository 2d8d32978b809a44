// Placeholder until the picture formatter lands.
#include "textnum/picture.h"

#include <cstring>

#include "files/error_trap.h"
#include "textnum/number_text.h"

namespace tle {

void PictureFormatter::setPicture(std::string_view picture) {
  current_ = false;
  if (picture.size() >= 256) raiseError(code::invalidArgument);
  std::memcpy(picture_, picture.data(), picture.size());
  pictureLength_ = static_cast<int>(picture.size());
  current_ = true;
  pictureCursor_ = 0;
}

Text PictureFormatter::formatPictureNumber(Extended value) {
  FreeText t = printedForm(value);
  return Text(t.view());
}

Text PictureFormatter::formatPictureText(const Text& text) { return text; }

}  // namespace tle
