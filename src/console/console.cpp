#include "console/console.h"

#include "files/error_trap.h"
#include "textnum/number_text.h"

namespace tle {

Screen::Screen(int width, int startRow, int startColumn)
    : width_(width), cells_(static_cast<std::size_t>(rows * width)) {
  state_.cursorRow = startRow;
  state_.cursorColumn = startColumn;
}

std::optional<Key> ScriptedKeyboard::nextKey() {
  if (next_ >= bytes_.size()) return std::nullopt;
  unsigned char b = static_cast<unsigned char>(bytes_[next_++]);
  if (b == 13) {
    if (next_ < bytes_.size() && bytes_[next_] == '\n') ++next_;
    return Key{Key::Kind::enter, b};
  }
  if (b == 10) return Key{Key::Kind::enter, 13};
  if (b == 8 || b == 127) return Key{Key::Kind::backspace, b};
  if (b == 27) return Key{Key::Kind::escape, b};
  if (b >= 32 && b <= 126) return Key{Key::Kind::character, b};
  return Key{Key::Kind::other, b};
}

Console::Console(Keyboard& keyboard, Display& display, int width, int startRow, int startColumn)
    : keyboard_(keyboard), display_(display), screen_(width, startRow, startColumn) {}

namespace {

void lineEnd(Screen& s, Display& d) {
  ConsoleState& st = s.state();
  st.cursorColumn = 1;
  if (st.cursorRow < 24) {
    ++st.cursorRow;
    return;
  }
  d.rowScrollingOff(s);
  for (int r = 1; r < 24; ++r)
    for (int c = 1; c <= s.width(); ++c) s.cell(r, c) = s.cell(r + 1, c);
  for (int c = 1; c <= s.width(); ++c)
    s.cell(24, c) = Cell{' ', static_cast<std::uint8_t>(st.foreground), static_cast<std::uint8_t>(st.background), st.blink};
  st.cursorRow = 24;
}

void putByte(Screen& s, Display& d, unsigned char b) {
  ConsoleState& st = s.state();
  s.cell(st.cursorRow, st.cursorColumn) =
      Cell{b, static_cast<std::uint8_t>(st.foreground), static_cast<std::uint8_t>(st.background), st.blink};
  if (++st.cursorColumn > s.width()) lineEnd(s, d);
}

void writeByte(Screen& s, Display& d, unsigned char b) {
  ConsoleState& st = s.state();
  switch (b) {
    case 7: break;
    case 9:
      for (int n = 8 - (st.cursorColumn - 1) % 8; n > 0; --n) putByte(s, d, ' ');
      break;
    case 10:
    case 13: lineEnd(s, d); break;
    case 11: st.cursorRow = 1; st.cursorColumn = 1; break;
    case 12:
      for (int r = 1; r <= Screen::rows; ++r)
        for (int c = 1; c <= s.width(); ++c)
          s.cell(r, c) = Cell{' ', static_cast<std::uint8_t>(st.foreground), static_cast<std::uint8_t>(st.background), st.blink};
      st.cursorRow = 1; st.cursorColumn = 1;
      break;
    case 28:
      if (st.cursorColumn < s.width()) ++st.cursorColumn;
      else if (st.cursorRow < 24) { st.cursorColumn = 1; ++st.cursorRow; }
      break;
    case 29:
      if (st.cursorColumn > 1) --st.cursorColumn;
      else if (st.cursorRow > 1) { st.cursorColumn = s.width(); --st.cursorRow; }
      break;
    case 30: if (st.cursorRow > 1) --st.cursorRow; break;
    case 31: if (st.cursorRow < 24) ++st.cursorRow; break;
    default: putByte(s, d, b);
  }
}

}  // namespace

void Console::clearScreen() {
  writeByte(screen_, display_, 12);
  display_.changed(screen_);
}

void Console::setColours(std::optional<int> foreground, std::optional<int> background, std::optional<int> border) {
  ConsoleState& st = screen_.state();
  if (foreground) {
    if (*foreground < 0 || *foreground > 31) raiseError(code::invalidArgument);
    st.foreground = *foreground % 16;
    st.blink = *foreground >= 16;
  }
  if (background) {
    if (*background < 0 || *background > 15) raiseError(code::invalidArgument);
    st.background = *background % 8;
  }
  if (border) {
    if (*border < 0 || *border > 15) raiseError(code::invalidArgument);
    st.border = *border;
  }
}

void Console::placeCursor(std::optional<int> row, std::optional<int> column) {
  int r = row.value_or(screen_.state().cursorRow);
  int c = column.value_or(screen_.state().cursorColumn);
  if (r < 1 || r > Screen::rows) raiseError(code::invalidArgument);
  if (c < 1 || c > screen_.width()) raiseError(code::invalidArgument);
  screen_.state().cursorRow = r;
  screen_.state().cursorColumn = c;
  display_.changed(screen_);
}

int Console::cursorColumnNow() const { return screen_.state().cursorColumn; }
int Console::cursorRowNow() const { return screen_.state().cursorRow; }

void Console::printText(std::string_view text) {
  if (screen_.state().cursorColumn - 1 + static_cast<long>(text.size()) > screen_.width()) lineEnd(screen_, display_);
  for (char ch : text) writeByte(screen_, display_, static_cast<unsigned char>(ch));
  display_.changed(screen_);
}

void Console::printLineEnd() {
  lineEnd(screen_, display_);
  display_.changed(screen_);
}

void Console::printNumber(Extended value) { printText(printedForm(value).view()); }

bool Console::promptLine(std::string_view prompt) {
  for (char ch : prompt) writeByte(screen_, display_, static_cast<unsigned char>(ch));
  writeByte(screen_, display_, '?');
  writeByte(screen_, display_, ' ');
  display_.changed(screen_);
  lineLength_ = 0;
  lineNext_ = 0;
  bool anyKey = false;
  for (;;) {
    std::optional<Key> key = keyboard_.nextKey();
    if (!key) {
      if (!anyKey) return false;
      break;
    }
    anyKey = true;
    if (key->kind == Key::Kind::enter) break;
    if (key->kind == Key::Kind::character) {
      if (lineLength_ < 255) {
        line_[lineLength_++] = key->byte;
        putByte(screen_, display_, key->byte);
      }
    } else if (key->kind == Key::Kind::backspace || key->kind == Key::Kind::left ||
               key->kind == Key::Kind::escape) {
      bool all = key->kind == Key::Kind::escape;
      while (lineLength_ > 0) {
        --lineLength_;
        writeByte(screen_, display_, 29);
        putByte(screen_, display_, ' ');
        writeByte(screen_, display_, 29);
        if (!all) break;
      }
    }
    display_.changed(screen_);
  }
  lineEnd(screen_, display_);
  display_.changed(screen_);
  return true;
}

Text Console::nextLineField() {
  auto skip = [&] {
    while (lineNext_ < lineLength_ &&
           (line_[lineNext_] == ' ' || line_[lineNext_] == 9 || line_[lineNext_] == 10))
      ++lineNext_;
  };
  skip();
  if (lineNext_ >= lineLength_) return Text();
  const char* base = reinterpret_cast<const char*>(line_);
  if (line_[lineNext_] == '"') {
    int start = ++lineNext_;
    while (lineNext_ < lineLength_ && line_[lineNext_] != '"') ++lineNext_;
    Text field(std::string_view(base + start, static_cast<std::size_t>(lineNext_ - start)));
    if (lineNext_ < lineLength_) {
      ++lineNext_;
      skip();
    }
    if (lineNext_ < lineLength_ && line_[lineNext_] == ',') ++lineNext_;
    return field;
  }
  int start = lineNext_;
  while (lineNext_ < lineLength_ && line_[lineNext_] != ',') ++lineNext_;
  Text field(std::string_view(base + start, static_cast<std::size_t>(lineNext_ - start)));
  if (lineNext_ < lineLength_) ++lineNext_;
  return field;
}

std::optional<unsigned char> Console::readKeyboardByte() {
  std::optional<Key> key = keyboard_.nextKey();
  if (!key) return std::nullopt;
  return key->kind == Key::Kind::enter ? static_cast<unsigned char>(13) : key->byte;
}

void Console::restoreScreen() { display_.finish(screen_); }

Text commandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t first = tail.find_first_not_of(' ');
  return Text(first == std::string::npos ? std::string_view() : std::string_view(tail).substr(first));
}

}  // namespace tle
