// Picture formatting: "#" is a digit position, "." the point, "&" a whole
// text. A value is formatted from its free-format text, rounded half up to
// the picture's decimal places and right-aligned; one that does not fit is
// "%" followed by its free-format text.
//
//   "#####.####"      51.6416  -> "   51.6416"
//   "#####.####"      -12.5    -> "  -12.5000"
//   "#####.####"      123456.7 -> "%123456.7 "
//   "####.#######"    0.0006703 -> "   0.0006703"
//   "#####"           2.5      -> "    3"
#pragma once

#include <string_view>

#include "textnum/extended.h"
#include "textnum/text.h"

namespace tle {

class PictureFormatter {
 public:
  // Makes picture the current picture; code 5 for 256 bytes or more (the
  // previous picture is discarded all the same).
  void setPicture(std::string_view picture);
  // The value in the next numeric field; codes 13 and 6.
  Text formatPictureNumber(Extended value);
  // The text in the next text field; code 13.
  Text formatPictureText(const Text& text);

 private:
  char picture_[256] = {};
  int pictureLength_ = 0;
  bool current_ = false;
  int pictureCursor_ = 0;
};

}  // namespace tle
