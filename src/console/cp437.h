// The code page 437 glyph of every byte, as UTF-8.
//
// This is how the PC's text display shows a cell's byte: the control
// bytes 1..31 as symbols, 127 as a house, 128..255 as accented letters,
// box drawing, Greek and mathematical signs. Showing every cell through
// this table means no byte from a file name or a name line ever reaches
// a terminal as a control sequence.
//
//   'A' -> "A"     27 (ESC) -> "←"     0 -> " "     1 -> "☺"
//   127 -> "⌂"     0xB0 -> "░"         0xFF -> U+00A0 (no-break space)
#pragma once

#include <string_view>

namespace tle {

std::string_view cp437Glyph(unsigned char byte);

}  // namespace tle
