// formatFree and the pictures over arbitrary bit patterns.
//
// The first byte of the input chooses what the rest is:
//   0  a double (8 bytes)          1  a single (4 bytes)
//   2  a 16-bit integer (2 bytes)  3  an extended number (10 bytes, any
//                                     encoding: no crash, the text fits)
//   4  a double (8 bytes) and then any picture text, formatted into a few
//      times; only crashes and non-RaisedError exceptions count there
// (missing bytes are zero).
//
// For a double, a single or a 16-bit integer:
// - formatFree fails exactly for a NaN or an infinity; its text is 3 to 24
//   bytes of " -+.E0123456789", a sign position ("-" exactly for a value
//   below zero), a body in one of the free-format shapes with its fraction
//   zeros trimmed, and one trailing blank; numberToString and printedForm
//   agree with it, and raise 6 where it fails;
// - a 16-bit integer and a whole number below 2^52 show all their digits;
//   from 2^-11 to 2^52 the 16 digits are the correctly rounded ones (except
//   within a hundredth of a unit of a tie); elsewhere the text is within a
//   relative 1e-15 of the value (a computed power of ten moves the 16th
//   digit only for a value near a tie, so the text stays within little more
//   than half a unit of it);
// - readNumber of the string form gives the value back within a relative
//   1e-15, wherever the string form lies inside readNumber's limits: an
//   exponent form whose decimal exponent (exponent minus fraction digits)
//   is outside -306..306 reads as zero by design (" 1E+308", the texts of
//   the smallest doubles);
// - each of the block's numeric pictures gives exactly what the picture
//   rules give from the free-format text: the field of its width, or "%"
//   and the free-format text; a NaN or an infinity raises 6.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "free_format_model.h"
#include "fuzz_support.h"
#include "textnum/extended.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace {

using tle::Extended;
using tle::fuzz::fail;
using tle::fuzz::FreeParts;
using tle::fuzz::parseFree;
using tle::fuzz::pictureModel;
using tle::fuzz::shown;

struct PictureCase {
  const char* picture;
  int width, intPlaces, decPlaces;
};
constexpr PictureCase blockPictures[] = {
    {"######.########", 15, 6, 8}, {"#####.####", 10, 5, 4}, {"####.#######", 12, 4, 7},
    {"#####.########", 14, 5, 8},  {"#####", 5, 5, 0},
};

// The correctly rounded 16 significant digits of v (trailing zeros gone)
// and the exponent of the first; false within a hundredth of a unit of the
// 16th digit from a tie.
bool roundedDigits(Extended v, std::string& digits, int& first) {
  char wide[64], narrow[48];
  std::snprintf(wide, sizeof wide, "%.30Le", std::fabs(v));
  std::snprintf(narrow, sizeof narrow, "%.15Le", std::fabs(v));
  std::string tail = std::string(wide).substr(2 + 15, 2);  // digits 17 and 18
  if (tail == "49" || tail == "50") return false;
  digits = std::string(1, narrow[0]) + std::string(narrow + 2, 15);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  first = std::atoi(std::strchr(narrow, 'e') + 1);
  return true;
}

std::string wholeNumberText(Extended v) {
  char text[40];
  std::snprintf(text, sizeof text, "%c%.0Lf ", v < 0 ? '-' : ' ', std::fabs(v));
  return text;
}

void checkValue(Extended v, const char* kind, bool fromInt16) {
  tle::FreeText out;
  const bool ok = tle::formatFree(v, out);
  if (ok != static_cast<bool>(std::isfinite(v))) fail("formatFree of %s %La answered %d", kind, v, ok);

  if (!ok) {
    for (int which = 0; which < 2; ++which) {
      try {
        if (which == 0)
          (void)tle::numberToString(v);
        else
          (void)tle::printedForm(v);
        fail("%s of %La raised nothing", which == 0 ? "numberToString" : "printedForm", v);
      } catch (const tle::RaisedError& e) {
        if (e.code != tle::code::overflow) fail("numberToString or printedForm of %La raised %d", v, e.code);
      }
    }
    tle::PictureFormatter pictures;
    for (const PictureCase& pc : blockPictures) {
      pictures.setPicture(pc.picture);
      try {
        tle::Text r = pictures.formatPictureNumber(v);
        fail("picture %s of %La gave %s", pc.picture, v, shown(r.view()).c_str());
      } catch (const tle::RaisedError& e) {
        if (e.code != tle::code::overflow) fail("picture %s of %La raised %d", pc.picture, v, e.code);
      }
    }
    return;
  }

  const std::string text(out.view());
  FreeParts parts;
  if (const char* bad = parseFree(text, parts))
    fail("formatFree of %s %La: %s in %s", kind, v, bad, shown(text).c_str());
  if (parts.negative != (v < 0)) fail("formatFree of %s %La: sign position in %s", kind, v, shown(text).c_str());
  if ((v == 0) != parts.significant.empty()) fail("formatFree of %s %La gave %s", kind, v, shown(text).c_str());
  if (tle::numberToString(v).view() != text.substr(0, text.size() - 1))
    fail("numberToString of %La differs from %s", v, shown(text).c_str());
  if (tle::printedForm(v).view() != text) fail("printedForm of %La differs from %s", v, shown(text).c_str());

  const Extended magnitude = std::fabs(v);
  const bool whole = std::floor(magnitude) == magnitude && magnitude < 0x1p52L;
  const bool tableRange = magnitude >= 0x1p-11L && magnitude < 0x1p52L;
  if (fromInt16 || whole) {
    if (text != wholeNumberText(v))
      fail("formatFree of %s %La gave %s, expected %s", kind, v, shown(text).c_str(),
           shown(wholeNumberText(v)).c_str());
  } else if (tableRange) {
    std::string digits;
    int first = 0;
    if (roundedDigits(v, digits, first) && (digits != parts.significant || first != parts.firstExponent))
      fail("formatFree of %s %La gave %s, the rounded digits are %s E%d", kind, v, shown(text).c_str(), digits.c_str(),
           first);
  } else if (v != 0) {
    Extended read = std::strtold(text.c_str(), nullptr);
    if (std::fabs(read - v) > 1e-15L * magnitude)
      fail("formatFree of %s %La gave %s, too far from the value", kind, v, shown(text).c_str());
  }

  const int readExponent = parts.exponent - static_cast<int>(parts.fracDigits.size());
  if (!parts.hasExponent || (readExponent >= -306 && readExponent <= 306)) {
    Extended back = tle::readNumber(text.substr(0, text.size() - 1));
    Extended limit = 1e-15L * magnitude;
    if (std::fabs(back - v) > limit || std::signbit(back) != std::signbit(v == 0 ? Extended(0) : v))
      fail("readNumber of the string form %s of %s %La gave %La", shown(text).c_str(), kind, v, back);
  }

  tle::PictureFormatter pictures;
  for (const PictureCase& pc : blockPictures) {
    pictures.setPicture(pc.picture);
    tle::Text result;
    try {
      result = pictures.formatPictureNumber(v);
    } catch (const tle::RaisedError& e) {
      fail("picture %s of %La raised %d", pc.picture, v, e.code);
    }
    const std::string expected = pictureModel(text, pc.width, pc.intPlaces, pc.decPlaces);
    if (result.view() != expected)
      fail("picture %s of %s %La (free text %s) gave %s, expected %s", pc.picture, kind, v, shown(text).c_str(),
           shown(result.view()).c_str(), shown(expected).c_str());
    const bool overflowForm = result.length() > 0 && result.at(1) == '%';
    if (!overflowForm && result.length() != pc.width)
      fail("picture %s of %La gave %s, not %d bytes", pc.picture, v, shown(result.view()).c_str(), pc.width);
  }
}

// Any encoding of the extended format, also far beyond the range of a
// double: the text fits its buffer with room for the end mark, and a
// picture gives its field or the overflow form.
void checkAnyExtended(Extended v) {
  tle::FreeText out;
  if (tle::formatFree(v, out)) {
    if (out.length < 3 || out.length > static_cast<int>(sizeof out.bytes) - 1 || out.bytes[out.length - 1] != ' ')
      fail("formatFree of extended bits %La gave %d bytes: %s", v, out.length,
           shown(std::string_view(out.bytes, sizeof out.bytes)).c_str());
  }
  tle::PictureFormatter pictures;
  for (const PictureCase& pc : blockPictures) {
    pictures.setPicture(pc.picture);
    try {
      tle::Text r = pictures.formatPictureNumber(v);
      if (r.length() == 0 || (r.at(1) != '%' && r.length() != pc.width))
        fail("picture %s of extended bits gave %s", pc.picture, shown(r.view()).c_str());
    } catch (const tle::RaisedError& e) {
      if (e.code != tle::code::overflow) fail("picture %s of extended bits raised %d", pc.picture, e.code);
    }
  }
}

// Any picture text: setPicture and a few formatting calls must not crash;
// raised errors are the formatter's defined answers.
void checkAnyPicture(double value, std::string_view picture, std::uint8_t calls) {
  tle::PictureFormatter pictures;
  try {
    pictures.setPicture(picture);
  } catch (const tle::RaisedError&) {
  }
  for (int i = 0; i < 4; ++i) {
    try {
      if (calls & (1u << i)) {
        (void)pictures.formatPictureText(tle::Text(" 1.2341E-004"));
      } else {
        (void)pictures.formatPictureNumber(value);
      }
    } catch (const tle::RaisedError&) {
    }
  }
}

}  // namespace

TLE_FUZZ_INITIALIZE_ARITHMETIC_MODE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t kind = data[0] % 5;
  std::uint8_t bytes[16] = {};
  std::memcpy(bytes, data + 1, size - 1 < sizeof bytes ? size - 1 : sizeof bytes);
  const long storeBefore = tle::StringStore::used();
  switch (kind) {
    case 0: {
      double d;
      std::memcpy(&d, bytes, sizeof d);
      checkValue(d, "double", false);
      break;
    }
    case 1: {
      float f;
      std::memcpy(&f, bytes, sizeof f);
      checkValue(f, "single", false);
      break;
    }
    case 2: {
      std::int16_t i;
      std::memcpy(&i, bytes, sizeof i);
      checkValue(i, "16-bit integer", true);
      break;
    }
    case 3: {
      Extended x = 0;
      std::memcpy(&x, bytes, 10);
      checkAnyExtended(x);
      break;
    }
    default: {
      double d;
      std::memcpy(&d, bytes, sizeof d);
      std::string_view rest;
      if (size > 10) rest = std::string_view(reinterpret_cast<const char*>(data + 10), size - 10);
      checkAnyPicture(d, rest, size > 9 ? data[9] : 0);
      break;
    }
  }
  if (tle::StringStore::used() != storeBefore)
    fail("the string store holds %ld bytes after the run, %ld before", tle::StringStore::used(), storeBefore);
  return 0;
}
