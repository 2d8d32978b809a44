// The colours of the PC text palette by name, as setColours and
// setBackground take them and as a Cell keeps them.
//
// Numbers 0 to 7 serve as foreground and background; 8 to 15 are the
// bright foregrounds (a background takes its number mod 8); a foreground
// plus 16 blinks.
//
//   setBackground(colour::red)              -> the cells written next on red
//   setColours(colour::lightGrey, colour::black) -> the start colours
#pragma once

namespace tle::colour {

inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int lightGrey = 7;
inline constexpr int darkGrey = 8;
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightCyan = 11;
inline constexpr int lightRed = 12;
inline constexpr int lightMagenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;

}  // namespace tle::colour
