// Typing one line, one key at a time, and taking fields out of it.
//
// LineEditor is the state of a line being typed: its bytes (at most 255,
// in a fixed buffer) and the screen it echoes on. feed() applies one key:
//   a character 32..126 -> appended and echoed at the cursor (wrapping at
//                          the right edge); ignored when the line is full
//   Backspace, Left     -> the last byte removed and erased on the screen:
//                          cursor left, a blank, cursor left again
//   Esc                 -> the whole line erased that way, byte by byte
//   Enter               -> the line is complete (neither stored nor echoed)
//   Ctrl-D              -> ignored here; at an empty line the console
//                          takes it as the end of input
//   anything else       -> ignored
//
//   keys "ab", Backspace, "c", Enter -> line "ac"
//   300 characters, Enter            -> the first 255
//   "xyz", Esc, Enter                -> the empty line
//
// takeLineField() takes the next field of a typed line:
//   "  sat.txt" -> "sat.txt"        "sat.txt  " -> "sat.txt  "
//   "A,B"       -> "A" (then "B")   "\"A,B\""  -> "A,B"
//   "\"A"       -> "A"              ""          -> ""
#pragma once

#include <cstddef>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"

namespace tle {

class LineEditor {
 public:
  static constexpr int capacity = 255;

  // Empties the line.
  void start() { length_ = 0; }
  // Applies one key, echoing on the screen; true when the key was Enter.
  bool feed(const Key& key, Screen& screen);

  std::string_view line() const { return {reinterpret_cast<const char*>(bytes_), static_cast<std::size_t>(length_)}; }

 private:
  void eraseLast(Screen& screen);

  unsigned char bytes_[capacity] = {};
  int length_ = 0;
};

// The field of `line` from index `next`: blanks, TABs and LFs skipped; a
// text between double quotes (to the end of the line when the closing
// quote is missing; blanks, TABs and LFs after the closing quote skipped),
// otherwise the text up to a comma with its blanks kept. A comma after the
// field is consumed. `next` is left after it, for a further field.
std::string_view takeLineField(std::string_view line, std::size_t& next);

}  // namespace tle
