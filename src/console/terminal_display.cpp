// Drawing the screen model on an ANSI terminal.
//
// The escape sequences used, and nothing else:
//   ESC [ row ; column H        place the cursor (1-based)
//   ESC [ 0 ; fg ; bg m         colours of what follows: fg 30..37 or
//   ESC [ 0 ; fg ; bg ; 5 m       90..97, bg 40..47, 5 for blinking
//                               (none of these without colour)
//   ESC [ 0 m                   attributes back to the terminal's own
//                               (at a clear and at the end; not without
//                               colour)
//   ESC [ 2 J                   erase the whole terminal (at a clear)
//   ESC [ ? 25 l, ESC [ ? 25 h  hide, show the cursor
//   BEL (7)                     the beep
// Cell content is written only as code page 437 glyphs in UTF-8, never as
// raw bytes below 32 or above 126.
#include "console/terminal_display.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"
#include "console/terminal_restore.h"

namespace tle {

namespace {

// PC palette number (0..7) to ANSI colour number.
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells up to this many are written again rather than skipped.
constexpr int shortGap = 4;

void appendNumber(std::string& out, int value) {
  char digits[12];
  int length = std::snprintf(digits, sizeof digits, "%d", value);
  out.append(digits, static_cast<std::size_t>(length));
}

void appendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

}  // namespace

TerminalDisplay::TerminalDisplay(OutputSink& out, TerminalOptions options)
    : out_(out), options_(options) {
  options_.rows = std::clamp(options_.rows, 1, Screen::rows);
  options_.columns = std::max(options_.columns, 1);
}

bool TerminalDisplay::differs(const Cell& a, const Cell& b) const {
  if (options_.colour) return !(a == b);
  return a.character != b.character;
}

void TerminalDisplay::moveTo(int row, int column) {
  if (row == atRow_ && column == atColumn_) return;
  appendCursorPosition(buffer_, row, column);
  atRow_ = row;
  atColumn_ = column;
}

void TerminalDisplay::drawCell(const Screen& screen, int row, int column) {
  const Cell& cell = screen.cell(row, column);
  moveTo(row, column);
  if (options_.colour && (cell.foreground != attributes_.foreground || cell.background != attributes_.background ||
                          cell.blink != attributes_.blink)) {
    int foreground = cell.foreground & 15;
    buffer_ += "\x1b[0;";
    appendNumber(buffer_, (foreground < 8 ? 30 : 90) + ansiColour[foreground & 7]);
    buffer_ += ';';
    appendNumber(buffer_, 40 + ansiColour[cell.background & 7]);
    if (cell.blink) buffer_ += ";5";
    buffer_ += 'm';
    attributes_ = Attributes{cell.foreground, cell.background, cell.blink};
  }
  buffer_ += cp437Glyph(cell.character);
  shown_[at(row, column)] = cell;
  // After the terminal's last column its cursor waits to wrap: not known.
  if (column >= options_.columns) {
    atRow_ = 0;
  } else {
    ++atColumn_;
  }
}

void TerminalDisplay::frame(const Screen& screen, bool everything) {
  if (width_ != screen.width()) {
    width_ = screen.width();
    shown_.assign(static_cast<std::size_t>(Screen::rows * width_), Cell{});
  }
  buffer_.clear();
  if (screen.clearCount() != clearsSeen_) {
    clearsSeen_ = screen.clearCount();
    if (options_.colour) buffer_ += "\x1b[0m";
    buffer_ += "\x1b[2J";
    everything = true;
  }
  if (terminal::resumeCount() != resumesSeen_) {
    resumesSeen_ = terminal::resumeCount();
    everything = true;
  }
  if (everything) {
    attributes_ = Attributes{};
    cursorShown_ = -1;
    atRow_ = 0;
  }
  std::uint32_t dirty = everything ? ~std::uint32_t{0} : pendingRows_ | screen.dirtyRows();
  pendingRows_ = 0;
  int lastColumn = std::min(width_, options_.columns);
  for (int row = 1; row <= options_.rows; ++row) {
    if (!(dirty & (std::uint32_t{1} << (row - 1)))) continue;
    for (int column = 1; column <= lastColumn; ++column) {
      if (!everything && !differs(screen.cell(row, column), shown_[at(row, column)])) continue;
      // A short run of unchanged cells is cheaper to write again than to
      // jump over with a cursor position.
      if (atRow_ == row && atColumn_ < column && column - atColumn_ <= shortGap)
        for (int between = atColumn_; between < column; ++between) drawCell(screen, row, between);
      drawCell(screen, row, column);
    }
  }
  if (screen.beepCount() != beepsSeen_) {
    beepsSeen_ = screen.beepCount();
    buffer_ += '\a';
  }
  const ConsoleState& st = screen.state();
  int cursorRow = std::min(st.cursorRow, options_.rows);
  int cursorColumn = std::min(st.cursorColumn, options_.columns);
  if (screen.cursorVisible()) {
    moveTo(cursorRow, cursorColumn);
    if (cursorShown_ != 1) buffer_ += "\x1b[?25h";
    cursorShown_ = 1;
  } else if (cursorShown_ != 0) {
    buffer_ += "\x1b[?25l";
    cursorShown_ = 0;
  }
  if (!buffer_.empty()) out_.write(buffer_);
  if (exitHook_ && (cursorRow != exitRow_ || cursorColumn != exitColumn_)) {
    exitRow_ = cursorRow;
    exitColumn_ = cursorColumn;
    exitHook_(exitSequence(screen));
  }
}

void TerminalDisplay::changed(const Screen& screen) {
  if (finished_) return;
  if (options_.frameInterval.count() > 0 && !screen.cursorVisible()) {
    auto now = std::chrono::steady_clock::now();
    if (anyFrame_ && now - lastFrame_ < options_.frameInterval) {
      pendingRows_ |= screen.dirtyRows();
      return;
    }
    lastFrame_ = now;
    anyFrame_ = true;
  }
  frame(screen, false);
}

void TerminalDisplay::redrawAll(const Screen& screen) {
  if (!finished_) frame(screen, true);
}

std::string TerminalDisplay::exitSequence(const Screen& screen) const {
  std::string sequence = options_.colour ? "\x1b[0m" : "";
  sequence += "\x1b[?25h";
  appendCursorPosition(sequence, std::min(screen.state().cursorRow, options_.rows),
                       std::min(screen.state().cursorColumn, options_.columns));
  return sequence;
}

void TerminalDisplay::finish(const Screen& screen) {
  if (finished_) return;
  frame(screen, false);
  finished_ = true;
  out_.write(exitSequence(screen));
}

}  // namespace tle
