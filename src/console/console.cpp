#include "console/console.h"

#include <string>

#include "textnum/number_text.h"
#include "trap/error_trap.h"

namespace tle {

Console::Console(Keyboard& keyboard, Display& display, int width, int startRow, int startColumn)
    : keyboard_(keyboard), display_(display), screen_(width, startRow, startColumn) {
  screen_.setObserver(&display_);
}

void Console::show() {
  display_.changed(screen_);
  // The marks are cleared only after the display has seen them, so the next show() starts from the
  // changes made since this one.
  screen_.clearDirtyRows();
}

void Console::clearScreen() {
  screen_.clear();
  show();
}

void Console::setColours(std::optional<int> foreground, std::optional<int> background, std::optional<int> border) {
  screen_.setColours(foreground, background, border);
}

void Console::placeCursor(std::optional<int> row, std::optional<int> column) {
  screen_.placeCursor(row, column);
  show();
}

int Console::cursorColumnNow() const { return screen_.state().cursorColumn; }
int Console::cursorRowNow() const { return screen_.state().cursorRow; }

void Console::printText(std::string_view text) {
  screen_.writeText(text, true);
  show();
}

void Console::printData(std::string_view text) {
  screen_.writeData(text, true);
  show();
}

void Console::printLineEnd() {
  screen_.lineEnd();
  show();
}

void Console::printNumber(Extended value) {
  FreeText printed = printedForm(value);  // code 6 before anything is written
  printText(printed.view());
}

bool Console::promptLine(std::string_view prompt) {
  screen_.writeText(prompt, false);
  screen_.writeText("? ", false);
  editor_.start();
  lineNext_ = 0;
  screen_.setCursorVisible(true);
  show();
  bool anyKey = false;
  for (;;) {
    std::optional<Key> key = keyboard_.nextKey();
    if (!key) break;
    if (key->kind == Key::Kind::endOfInput && editor_.line().empty()) {
      // Resetting the flag matters when keys were typed and erased: "y", Backspace, Ctrl-D must
      // also return false. With text in the line, this key goes to the editor instead.
      anyKey = false;  // as if the keys had come to their end
      break;
    }
    anyKey = true;
    if (editor_.feed(*key, screen_)) break;
    show();
  }
  screen_.setCursorVisible(false);
  // The cursor is already hidden in the model, so this exit needs its own show() too.
  if (!anyKey || keyboard_.interrupted()) {
    show();
    return false;
  }
  screen_.lineEnd();
  show();
  return true;
}

Text Console::nextLineField() { return Text(takeLineField(editor_.line(), lineNext_)); }

std::optional<unsigned char> Console::readKeyboardByte() {
  std::optional<Key> key = keyboard_.nextKey();
  if (!key) return std::nullopt;
  return key->kind == Key::Kind::enter ? static_cast<unsigned char>(13) : key->byte;
}

void Console::restoreScreen() {
  show();
  display_.finish(screen_);
  keyboard_.release();
}

void Console::redraw() {
  display_.redrawAll(screen_);
  screen_.clearDirtyRows();
}

Text commandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // An empty first argument also leaves a blank in front: "" and "a" join to " a", which gives
  // "a". A tail of blanks only gives an empty text.
  std::size_t first = tail.find_first_not_of(' ');
  return Text(first == std::string::npos ? std::string_view() : std::string_view(tail).substr(first));
}

}  // namespace tle
