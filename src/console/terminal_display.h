// The screen model drawn on an ANSI terminal of any size.
//
// A terminal of 25 x 80 cells or more shows the model in its top-left
// cells. A smaller one shows a window over the model:
//   - fewer than 25 rows: a run of the model's rows that holds the
//     cursor's row. It follows the cursor down as the model fills and goes
//     back to row 1 when the model is cleared; while the cursor is hidden
//     (a conversion running, the count redrawn on an earlier row) it only
//     follows down, and it comes back up to the cursor when a line is typed
//     and at the end;
//   - fewer than 80 columns: columns 1 on, panned right just enough to keep
//     the cursor's cell visible when it passes the right edge.
//   80 x 25 model, terminal of 20 rows, cursor on row 24 -> rows 5..24
//   terminal of 60 columns, cursor at column 70       -> columns 11..70
// A new size (setSize, or a resize reported by the terminal) redraws the
// whole window from the model at the next frame; the model never changes.
//
// Each operation's changes go out as one frame, built in one buffer and
// written at once; a frame draws only the cells that changed since the
// last one, so rewriting the satellite count costs a few bytes, not a
// screen. A clear of the model clears the whole terminal and draws every
// cell. Every cell's byte is shown as its code page 437 glyph in UTF-8,
// so no byte of a name or a file reaches the terminal as a control
// sequence: a name holding ESC [ 2 J shows as "←[2J".
//
// Colours: the PC palette's numbers become the matching ANSI colours
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown as ANSI
// yellow, 7 light grey, 8..15 their bright forms). Without colour
// (NO_COLOR) no colour sequence is sent at all; the model keeps its
// colours either way. The cursor shows only while a line is typed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.h"
#include "platform/file_handle.h"

namespace tle {

struct TerminalOptions {
  bool colour = true;
  // The terminal's size at start.
  int rows = 25;
  int columns = 80;
  // The console whose new size is read (platform::consoleSize) when it
  // reports a resize (platform::resizeCount); noHandle: the size never
  // changes.
  platform::Handle sizeHandle = platform::noHandle;
  // While no line is being typed, frames go out at most this often; the
  // changes in between are drawn with the next frame. A long conversion
  // thus redraws its count some twenty times a second, not once a set,
  // and the screen is complete whenever a line is asked for or the program
  // ends. Zero: every operation's frame at once.
  std::chrono::milliseconds frameInterval{0};
};

class TerminalDisplay : public Display {
 public:
  TerminalDisplay(OutputSink& out, TerminalOptions options);

  void changed(const Screen& screen) override;
  void redrawAll(const Screen& screen) override;
  void catchUp(const Screen& screen) override;
  void finish(const Screen& screen) override;

  // The bytes that give the terminal back with its cursor at the console's
  // cursor: attributes reset, cursor shown and placed. finish() writes
  // them; the hook receives them after every frame that moved the cursor,
  // for a signal handler to write on an abrupt end.
  std::string exitSequence(const Screen& screen) const;

  // The terminal's new size; the next frame draws the whole window again.
  void setSize(int rows, int columns);
  // The model's row and column shown in the terminal's top-left cell.
  int windowTop() const { return top_; }
  int windowLeft() const { return left_; }
  void setExitSequenceHook(std::function<void(std::string_view)> hook) { exitHook_ = std::move(hook); }

 private:
  struct Attributes {
    int foreground = -1;  // -1: not known
    int background = -1;
    bool blink = false;
  };
  void frame(const Screen& screen, bool everything, bool holdCursor);
  // Moves the window to show the cursor; true when it moved.
  bool followCursor(const Screen& screen, bool holdCursor);
  int shownRows() const;
  int shownColumns() const;
  // The cursor's cell on the terminal, inside the window.
  int terminalRow(int modelRow) const;
  int terminalColumn(int modelColumn) const;
  void drawCell(const Screen& screen, int row, int column);  // model row and column
  void moveTo(int row, int column);
  bool differs(const Cell& a, const Cell& b) const;
  std::size_t at(int row, int column) const { return static_cast<std::size_t>((row - 1) * width_ + (column - 1)); }

  OutputSink& out_;
  TerminalOptions options_;
  int width_ = 0;
  std::vector<Cell> shown_;  // what the terminal shows of the model
  std::uint64_t clearsSeen_ = 0;
  std::uint64_t beepsSeen_ = 0;
  std::uint32_t resumesSeen_ = 0;
  std::uint32_t resizesSeen_ = 0;
  bool resized_ = false;
  int top_ = 1;  // the model's row and column in the terminal's top-left cell
  int left_ = 1;
  Attributes attributes_;
  int cursorShown_ = -1;  // -1 not known, 0 hidden, 1 shown
  int atRow_ = 0;         // where the terminal's cursor stands; 0: not known
  int atColumn_ = 0;
  int exitRow_ = 0;  // the cursor of the last exit sequence handed out
  int exitColumn_ = 0;
  bool finished_ = false;
  std::uint32_t pendingRows_ = 0;  // rows changed since the last frame
  std::chrono::steady_clock::time_point lastFrame_{};
  bool anyFrame_ = false;
  std::string buffer_;
  std::function<void(std::string_view)> exitHook_;
};

}  // namespace tle
