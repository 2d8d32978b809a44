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
#include "platform/console_device.h"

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
    : out_(out), options_(options), resizesSeen_(platform::resizeCount()) {
  setSize(options.rows, options.columns);
  resized_ = false;
}

void TerminalDisplay::setSize(int rows, int columns) {
  options_.rows = std::max(rows, 1);
  options_.columns = std::max(columns, 1);
  resized_ = true;
}

int TerminalDisplay::shownRows() const { return std::min(options_.rows, Screen::rows); }
int TerminalDisplay::shownColumns() const {
  return std::min(options_.columns, width_ > 0 ? width_ : Screen::standardWidth);
}
int TerminalDisplay::terminalRow(int modelRow) const { return std::clamp(modelRow - top_ + 1, 1, shownRows()); }
int TerminalDisplay::terminalColumn(int modelColumn) const {
  return std::clamp(modelColumn - left_ + 1, 1, shownColumns());
}

bool TerminalDisplay::followCursor(const Screen& screen, bool holdCursor) {
  int top = top_, left = left_;
  int rows = shownRows(), columns = shownColumns();
  int row = screen.state().cursorRow, column = screen.state().cursorColumn;
  if (row > top + rows - 1) top = row - rows + 1;
  if (holdCursor && row < top) top = row;
  top = std::clamp(top, 1, Screen::rows - rows + 1);
  left = column > columns ? column - columns + 1 : 1;
  bool moved = top != top_ || left != left_;
  top_ = top;
  left_ = left;
  return moved;
}

bool TerminalDisplay::differs(const Cell& a, const Cell& b) const {
  if (options_.colour) return !(a == b);
  return a.character != b.character;
}

// Terminal row and column.
void TerminalDisplay::moveTo(int row, int column) {
  if (row == atRow_ && column == atColumn_) return;
  appendCursorPosition(buffer_, row, column);
  atRow_ = row;
  atColumn_ = column;
}

void TerminalDisplay::drawCell(const Screen& screen, int row, int column) {
  const Cell& cell = screen.cell(row, column);
  moveTo(row - top_ + 1, column - left_ + 1);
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
  if (column - left_ + 1 >= options_.columns) {
    atRow_ = 0;
  } else {
    ++atColumn_;
  }
}

void TerminalDisplay::frame(const Screen& screen, bool everything, bool holdCursor) {
  if (width_ != screen.width()) {
    width_ = screen.width();
    shown_.assign(static_cast<std::size_t>(Screen::rows * width_), Cell{});
  }
  buffer_.clear();
  if (options_.sizeHandle != platform::noHandle && platform::resizeCount() != resizesSeen_) {
    resizesSeen_ = platform::resizeCount();
    int rows = 0, columns = 0;
    if (platform::consoleSize(options_.sizeHandle, rows, columns)) setSize(rows, columns);
  }
  bool cleared = screen.clearCount() != clearsSeen_;
  if (cleared || resized_) {
    // The terminal may have moved or cut what it showed: start afresh.
    clearsSeen_ = screen.clearCount();
    if (cleared) top_ = 1;
    resized_ = false;
    if (options_.colour) buffer_ += "\x1b[0m";
    buffer_ += "\x1b[2J";
    everything = true;
  }
  if (platform::resumeCount() != resumesSeen_) {
    resumesSeen_ = platform::resumeCount();
    everything = true;
  }
  if (followCursor(screen, holdCursor || screen.cursorVisible())) everything = true;
  if (everything) {
    attributes_ = Attributes{};
    cursorShown_ = -1;
    atRow_ = 0;
  }
  std::uint32_t dirty = everything ? ~std::uint32_t{0} : pendingRows_ | screen.dirtyRows();
  pendingRows_ = 0;
  int lastRow = top_ + shownRows() - 1;
  int lastColumn = left_ + shownColumns() - 1;
  for (int row = top_; row <= lastRow; ++row) {
    if (!(dirty & (std::uint32_t{1} << (row - 1)))) continue;
    int onTerminal = row - top_ + 1;
    for (int column = left_; column <= lastColumn; ++column) {
      if (!everything && !differs(screen.cell(row, column), shown_[at(row, column)])) continue;
      // A short run of unchanged cells is cheaper to write again than to
      // jump over with a cursor position.
      int here = column - left_ + 1;
      if (atRow_ == onTerminal && atColumn_ < here && here - atColumn_ <= shortGap)
        for (int between = atColumn_; between < here; ++between) drawCell(screen, row, between + left_ - 1);
      drawCell(screen, row, column);
    }
  }
  if (screen.beepCount() != beepsSeen_) {
    beepsSeen_ = screen.beepCount();
    buffer_ += '\a';
  }
  const ConsoleState& st = screen.state();
  int cursorRow = terminalRow(st.cursorRow);
  int cursorColumn = terminalColumn(st.cursorColumn);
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
  frame(screen, false, false);
}

void TerminalDisplay::catchUp(const Screen& screen) {
  const bool resizedMeanwhile = options_.sizeHandle != platform::noHandle && platform::resizeCount() != resizesSeen_;
  if (finished_ || (pendingRows_ == 0 && !resizedMeanwhile)) return;
  lastFrame_ = std::chrono::steady_clock::now();
  frame(screen, false, false);
}

void TerminalDisplay::redrawAll(const Screen& screen) {
  if (!finished_) frame(screen, true, false);
}

std::string TerminalDisplay::exitSequence(const Screen& screen) const {
  std::string sequence = options_.colour ? "\x1b[0m" : "";
  sequence += "\x1b[?25h";
  appendCursorPosition(sequence, terminalRow(screen.state().cursorRow), terminalColumn(screen.state().cursorColumn));
  return sequence;
}

void TerminalDisplay::finish(const Screen& screen) {
  if (finished_) return;
  frame(screen, false, true);
  finished_ = true;
  out_.write(exitSequence(screen));
}

}  // namespace tle
