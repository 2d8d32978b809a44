// The console: the program's text screen of 25 rows of `width` cells and its
// keyboard, as the operations the program calls.
//
// Every operation changes the in-memory Screen model first (screen.h); the
// Display then shows the change (an ANSI terminal, a plain transcript, or
// nothing), once per operation. Keys come from a Keyboard (a raw terminal,
// a pipe, or a script). ProcessConsole (process_console.h) builds the one
// for the running program from its standard input and output.
//
//   clearScreen; setBackground(1); printLineEnd; printText of 69 bytes
//     -> row 2 columns 1..69 light grey on blue, columns 70..80 on black
//   printText(" Running...  Number of satellites:  0 ") from column 1
//     -> cursorColumnNow() == 39
//   promptLine(" Other file to convert  (y/n) "), keys "y", Enter
//     -> the row shows " Other file to convert  (y/n) ? y"; nextLineField "y"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "textnum/extended.h"
#include "textnum/text.h"

namespace tle {

class Console {
 public:
  Console(Keyboard& keyboard, Display& display, int width = 80, int startRow = 1, int startColumn = 1);

  // Every cell a blank in the current colours; cursor to row 1, column 1.
  void clearScreen();
  // Foreground 0..31 (16..31 blink), background 0..15 (taken mod 8),
  // border 0..15, checked and applied in that order; code 5 otherwise.
  void setColours(std::optional<int> foreground, std::optional<int> background,
                  std::optional<int> border = std::nullopt);
  void setBackground(int background) { setColours(std::nullopt, background); }
  // Row 1..25, column 1..width; a left-out value keeps the current one.
  // Code 5 otherwise, and the cursor does not move.
  void placeCursor(std::optional<int> row, std::optional<int> column);
  int cursorColumnNow() const;
  int cursorRowNow() const;

  // Text with the fit rule: a text that would pass the right edge gets a
  // line end first. Control bytes act as the screen defines them.
  void printText(std::string_view text);
  // The same for data (a name read from a file, a file's name): every byte
  // takes a cell, those below 32 shown as their glyphs, so no byte of it
  // moves the cursor, clears the screen or beeps (Screen::writeData).
  void printData(std::string_view text);
  // The single byte CR: column 1 of the next row, scrolling rows 1 to 24.
  void printLineEnd();
  // The printed form of the number (sign position, digits, one blank),
  // written as printText writes it. Code 6 for a NaN or an infinity.
  void printNumber(Extended value);

  // Writes the prompt, "?" and a blank, then reads one typed line into the
  // line buffer (at most 255 bytes; Backspace and Left erase a byte, Esc
  // the whole line, Enter ends it) and does a line end. Returns false, with
  // an empty line, when the keyboard has no more keys before anything was
  // typed (standard input at its end), at Ctrl-D on an empty line (the end
  // of input, as in every line-reading program), or when a signal asked the program
  // to stop while it waited (what was typed is dropped): the caller ends
  // the dialogue.
  bool promptLine(std::string_view prompt);
  // The next field of the typed line: blanks, TABs and LFs skipped, a
  // quoted text between its quotes, otherwise up to a comma (consumed).
  Text nextLineField();

  // The next byte from the keyboard for the "KYBD:" device, without echo;
  // nothing at the end of the keys.
  std::optional<unsigned char> readKeyboardByte();

  // At the program's end: the display's cursor is put at the console's
  // cursor; the content stays as it is; the keyboard is given back.
  // Idempotent.
  void restoreScreen();

  // Before the program waits for anything but a key (a slow source): the
  // display shows every change made so far.
  void catchUp() { display_.catchUp(screen_); }

  // Shows the whole screen again (after the terminal was given back to
  // the program that started it and handed over again).
  void redraw();

  const Screen& screen() const { return screen_; }
  // Whether a change to the row from now on still reaches the display
  // (Display::showsLaterChanges).
  bool rowShownLater(int row) const { return display_.showsLaterChanges(screen_, row); }

 private:
  // Hands the operation's changes to the display.
  void show();

  Keyboard& keyboard_;
  Display& display_;
  Screen screen_;
  LineEditor editor_;
  std::size_t lineNext_ = 0;
};

// The command tail: the arguments joined by single blanks, leading blanks
// removed, trailing blanks and case kept.
Text commandTail(int argc, const char* const* argv);

}  // namespace tle
