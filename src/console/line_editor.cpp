/*
 * Keeps a typed line and its echo on the screen in step, then cuts text into fields. A line begins
 * with start(), takes keys through feed() until that returns true, and is read with line(). Enter
 * leaves the bytes in place, so they stay readable until the next start().
 */
#include "console/line_editor.h"

namespace tle {

namespace {
constexpr unsigned char cursorLeft = 29;
}

// Needs length_ above 0, which both callers test. At width 80, a byte in the last column of row 4
// leaves the cursor at row 5, column 1: left goes back to column 80, the blank wraps again, left
// returns.
void LineEditor::eraseLast(Screen& screen) {
  --length_;
  screen.writeByte(cursorLeft);
  screen.putCharacter(' ');
  screen.writeByte(cursorLeft);
}

bool LineEditor::feed(const Key& key, Screen& screen) {
  switch (key.kind) {
    case Key::Kind::character:
      if (key.byte < 32 || key.byte > 126 || length_ >= capacity) break;
      bytes_[length_++] = key.byte;
      screen.putCharacter(key.byte);
      break;
    case Key::Kind::backspace:
    case Key::Kind::left:
      if (length_ > 0) eraseLast(screen);
      break;
    case Key::Kind::escape:
      while (length_ > 0) eraseLast(screen);
      break;
    case Key::Kind::enter:
      return true;
    case Key::Kind::endOfInput:  // the console ends the input at an empty line
    case Key::Kind::other:
      break;
  }
  return false;
}

std::string_view takeLineField(std::string_view line, std::size_t& next) {
  auto skipSpace = [&] {
    while (next < line.size() && (line[next] == ' ' || line[next] == '\t' || line[next] == '\n')) ++next;
  };
  auto takeComma = [&] {
    if (next < line.size() && line[next] == ',') ++next;
  };
  skipSpace();
  if (next >= line.size()) return {};
  if (line[next] == '"') {
    std::size_t start = ++next;
    while (next < line.size() && line[next] != '"') ++next;
    // The view points into the caller's text. For "A,B",C the field is bytes 1 to 3, and next ends
    // at 6, on the C.
    std::string_view field = line.substr(start, next - start);
    if (next < line.size()) {
      ++next;  // the closing quote
      skipSpace();
    }
    takeComma();
    return field;
  }
  std::size_t start = next;
  while (next < line.size() && line[next] != ',') ++next;
  std::string_view field = line.substr(start, next - start);
  takeComma();
  return field;
}

}  // namespace tle
