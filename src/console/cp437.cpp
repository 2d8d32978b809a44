/*
 * Turns a byte into its UTF-8 glyph by slicing one packed run of characters. At compile time the
 * readable table is measured by glyphBytes(), then PackedGlyphs copies its entries end to end and
 * notes where each begins. At run time cp437Glyph only reads two neighbouring offsets, whose
 * difference is the glyph's length. A glyph's place in the table is its byte value, so an entry
 * added or dropped in the middle would shift all those after it.
 */
#include "console/cp437.h"

#include <cstddef>
#include <cstdint>

namespace tle {

namespace {
// Byte 0 shows as a blank, as on the PC display.
// Eight glyphs a row, as the byte values run.
// clang-format off
constexpr std::string_view glyphs[256] = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",  // 0-7
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",  // 8-15
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",  // 16-23
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",  // 24-31
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 32-39
    "(", ")", "*", "+", ",", "-", ".", "/",  // 40-47
    "0", "1", "2", "3", "4", "5", "6", "7",  // 48-55
    "8", "9", ":", ";", "<", "=", ">", "?",  // 56-63
    "@", "A", "B", "C", "D", "E", "F", "G",  // 64-71
    "H", "I", "J", "K", "L", "M", "N", "O",  // 72-79
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 80-87
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 88-95
    "`", "a", "b", "c", "d", "e", "f", "g",  // 96-103
    "h", "i", "j", "k", "l", "m", "n", "o",  // 104-111
    "p", "q", "r", "s", "t", "u", "v", "w",  // 112-119
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",  // 120-127
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",  // 128-135
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",  // 136-143
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",  // 144-151
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",  // 152-159
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",  // 160-167
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",  // 168-175
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",  // 176-183
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",  // 184-191
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",  // 192-199
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",  // 200-207
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",  // 208-215
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",  // 216-223
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",  // 224-231
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",  // 232-239
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",  // 240-247
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",  // 248-255
};
// clang-format on

// The glyphs above laid end to end, with where each starts: a table of
// 256 pointers would be 256 addresses for the loader to fix up at every
// start (the program is position-independent), this one none.
constexpr std::size_t glyphBytes() {
  // Counts UTF-8 bytes, not characters, since a glyph takes one to three of them. The sum serves
  // as an array bound below, so it has to stay computable at compile time.
  std::size_t total = 0;
  for (std::string_view glyph : glyphs) total += glyph.size();
  return total;
}

// There is one more start than there are glyphs: the last holds the total length, so that glyph
// 255 has an end like the others. Sixteen bits are ample for the offsets, as 256 glyphs of at most
// three bytes make 768.
struct PackedGlyphs {
  char bytes[glyphBytes()] = {};
  std::uint16_t starts[257] = {};
  constexpr PackedGlyphs() {
    std::size_t at = 0;
    for (int byte = 0; byte < 256; ++byte) {
      // The start is noted before the glyph is copied. Byte 0 is a one-byte blank and byte 1 takes
      // three bytes, so the starts begin 0, 1, 4.
      starts[byte] = static_cast<std::uint16_t>(at);
      for (char b : glyphs[byte]) bytes[at++] = b;
    }
    starts[256] = static_cast<std::uint16_t>(at);
  }
};
// Being constexpr, the object is built by the compiler and needs no initialisation at start, so
// other static objects may use it while they are being constructed.
constexpr PackedGlyphs packed;

}  // namespace

// For 'A' (65) the starts are 125 and 126, which gives one byte at offset 125. For 255 the index
// byte + 1 is computed as an int, so it reaches 256 and does not wrap to 0. The view points into
// static storage and stays valid, but no zero byte ends the glyph: use its size, not its data as a
// C string.
std::string_view cp437Glyph(unsigned char byte) {
  return {packed.bytes + packed.starts[byte], static_cast<std::size_t>(packed.starts[byte + 1] - packed.starts[byte])};
}

}  // namespace tle
