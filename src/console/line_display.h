// The screen as lines, for a terminal on which the screen cannot be drawn
// in place (TERM=dumb, an Emacs shell, a terminal too small for a window):
// the person at the keyboard sees the dialogue as it happens, and the
// terminal receives no escape sequence.
//
//   - Each row goes out once, when it is finished (the cursor has left it
//     downwards, it scrolls off, the screen is cleared, or the program
//     ends), as its text up to its last non-blank cell and LF.
//   - While a line is typed, the row is written up to the cursor, so the
//     prompt shows; each echoed byte follows as it is typed, a byte erased
//     shows as BS, blank, BS, and a line erased at once (Esc) as a fresh
//     prompt on the next line.
//   - Cells are written as the transcript writes them (plain_transcript.h):
//     bytes 32..126 as they are, every other byte as its code page 437
//     glyph in UTF-8. The beep is not sent.
// A row changed after it went out (the count on an earlier row) is not
// written again.
//
//   banner, then the prompt -> "\nConversion 2 line ...\n\n Name of the 2 line element file  ? "
//   typing "ab", Backspace   -> "ab\b \b"
#pragma once

#include <string>

#include "console/display.h"

namespace tle {

class LineDisplay : public Display {
 public:
  explicit LineDisplay(OutputSink& out) : out_(out) {}

  void changed(const Screen& screen) override;
  void rowScrollingOff(const Screen& screen) override;
  void screenClearing(const Screen& screen) override;
  void finish(const Screen& screen) override;
  // Only the row being written and those below it.
  bool showsLaterChanges(const Screen&, int row) const override { return !finished_ && row >= row_; }

 private:
  // Writes the rest of rows row_ to lastRow as finished rows.
  void finishRows(const Screen& screen, int lastRow);
  void send();

  OutputSink& out_;
  int row_ = 1;      // the model's row being written
  int written_ = 0;  // the columns of it already written
  bool finished_ = false;
  std::string buffer_;
};

// Shows the screen on two displays: the transcript on standard output and
// the live screen on the terminal. Every event goes to the first display,
// then to the second.
class DisplayPair : public Display {
 public:
  DisplayPair(Display& first, Display& second) : first_(first), second_(second) {}
  void changed(const Screen& screen) override { toBoth(&Display::changed, screen); }
  void redrawAll(const Screen& screen) override { toBoth(&Display::redrawAll, screen); }
  void catchUp(const Screen& screen) override { toBoth(&Display::catchUp, screen); }
  void finish(const Screen& screen) override { toBoth(&Display::finish, screen); }
  void rowScrollingOff(const Screen& screen) override { toBoth(&Display::rowScrollingOff, screen); }
  void screenClearing(const Screen& screen) override { toBoth(&Display::screenClearing, screen); }
  // The first display's answer: the transcript is the record a log keeps,
  // and it stays the same as without the live screen.
  bool showsLaterChanges(const Screen& screen, int row) const override { return first_.showsLaterChanges(screen, row); }

 private:
  void toBoth(void (Display::*event)(const Screen&), const Screen& screen) {
    (first_.*event)(screen);
    (second_.*event)(screen);
  }

  Display& first_;
  Display& second_;
};

}  // namespace tle
