#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "console/cp437.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

// A standard screen of blank cells, to copy from: filling 2,000 cells one
// by one cost some 12,000 instructions of every run's start; one copy of
// these bytes costs a few hundred.
struct BlankCells {
  Cell cells[Screen::rows * Screen::standardWidth];
};
constexpr BlankCells blankScreen{};

// The bytes that writeByte shows in a cell rather than acting on: all but
// 7, 9 to 13 and 28 to 31.
constexpr std::uint32_t actingBytes = (1u << 7) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13) |
                                      (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);
constexpr bool takesCell(unsigned char byte) { return byte >= 32 || ((actingBytes >> byte) & 1) == 0; }

// A cell shows as a blank when it holds " ", or 0 where the glyphs are
// shown (byte 0's glyph is a blank); no other glyph ends in one.
constexpr unsigned char blankMask(bool glyphs) { return glyphs ? 0xDF : 0xFF; }
constexpr bool showsBlank(unsigned char byte, unsigned char mask) { return ((byte ^ ' ') & mask) == 0; }

}  // namespace

Screen::Screen(int width, int startRow, int startColumn) : width_(width) {
  const auto count = static_cast<std::size_t>(rows * width);
  if (width <= standardWidth) {
    cells_.assign(blankScreen.cells, blankScreen.cells + count);
  } else {
    cells_.resize(count);
  }
  state_.cursorRow = std::clamp(startRow, 1, rows);
  state_.cursorColumn = std::clamp(startColumn, 1, width);
}

// A row that only the start, a clear or a scroll filled is blank without
// a look (most rows at the end of a run are). Any other row is told all
// blank in one pass without an early exit over its cells as 64-bit words,
// two cells each, which the compiler does several words at a time; only a
// row with something shown is then walked back from its end. The words'
// masks are made of cells, whatever the byte order.
int Screen::lastShownColumn(int row, bool glyphs) const {
  static_assert(sizeof(Cell) == 4 && std::is_trivially_copyable_v<Cell>, "two cells to a 64-bit word");
  if ((writtenRows_ >> (row - 1) & 1) == 0) return 0;
  const Cell* cells = &cells_[index(row, 1)];
  const unsigned char mask = blankMask(glyphs);
  auto pairWord = [](unsigned char character) {
    const Cell pair[2] = {{character, 0, 0, false}, {character, 0, 0, false}};
    std::uint64_t word;
    std::memcpy(&word, pair, sizeof word);
    return word;
  };
  const std::uint64_t blanks = pairWord(' ');
  const std::uint64_t masks = pairWord(mask);
  const auto pairs = static_cast<std::size_t>(width_ / 2);
  std::uint64_t shown = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    std::uint64_t word;
    std::memcpy(&word, cells + 2 * i, sizeof word);
    shown |= (word ^ blanks) & masks;
  }
  if (width_ % 2 != 0) shown |= static_cast<unsigned>(!showsBlank(cells[width_ - 1].character, mask));
  if (shown == 0) return 0;
  int end = width_;
  while (showsBlank(cells[end - 1].character, mask)) --end;
  return end;
}

// The end of the row is found first, so that a blank row or a blank tail
// costs no string work; the bytes then go through a buffer on the stack
// into one append.
void Screen::appendRowText(std::string& text, int row, RowTextForm form) const {
  const int end = form.trailingBlanks ? width_ : lastShownColumn(row, form.glyphs);
  if (end == 0) return;
  const Cell* cells = &cells_[index(row, 1)];
  if (!form.glyphs) {
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(end));
    for (int c = 0; c < end; ++c) text[at + static_cast<std::size_t>(c)] = static_cast<char>(cells[c].character);
    return;
  }
  // A glyph takes at most 3 bytes of UTF-8; a row goes out in pieces of
  // this buffer.
  constexpr int piece = 64;
  char buffer[piece * 3];
  for (int from = 0; from < end; from += piece) {
    const int to = std::min(end, from + piece);
    std::size_t length = 0;
    for (int c = from; c < to; ++c) {
      const unsigned char byte = cells[c].character;
      if (byte >= 32 && byte <= 126) {
        buffer[length++] = static_cast<char>(byte);
      } else {
        const std::string_view glyph = cp437Glyph(byte);
        for (char b : glyph) buffer[length++] = b;
      }
    }
    text.append(buffer, length);
  }
}

std::string Screen::rowText(int row, RowTextForm form) const {
  std::string text;
  appendRowText(text, row, form);
  return text;
}

Cell Screen::blankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(state_.foreground), static_cast<std::uint8_t>(state_.background),
              state_.blink};
}

// The bytes that only take cells go in as runs along the row, all in the
// same colours, instead of one putCharacter each; the cursor, the marked
// row and the line end at the last column come out as putCharacter's.
template <typename TakesCell>
void Screen::writeBytes(std::string_view text, bool fitRule, TakesCell taken) {
  if (fitRule && state_.cursorColumn - 1 + static_cast<long>(text.size()) > width_) lineEnd();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    if (!taken(bytes[i])) {
      writeByte(bytes[i++]);
      continue;
    }
    Cell pen = blankCell();
    Cell* at = &cell(state_.cursorRow, state_.cursorColumn);
    const std::size_t room = static_cast<std::size_t>(width_ - state_.cursorColumn + 1);
    std::size_t n = 0;
    for (; n < room && i < size && taken(bytes[i]); ++n, ++i) {
      pen.character = bytes[i];
      at[n] = pen;
    }
    markRow(state_.cursorRow);
    markWritten(state_.cursorRow);
    state_.cursorColumn += static_cast<int>(n);
    if (state_.cursorColumn > width_) lineEnd();
  }
}

void Screen::writeText(std::string_view text, bool fitRule) {
  writeBytes(text, fitRule, [](unsigned char byte) { return takesCell(byte); });
}

void Screen::writeData(std::string_view text, bool fitRule) {
  writeBytes(text, fitRule, [](unsigned char) { return true; });
}

void Screen::putCharacter(unsigned char byte) {
  Cell written = blankCell();
  written.character = byte;
  cell(state_.cursorRow, state_.cursorColumn) = written;
  markRow(state_.cursorRow);
  if (++state_.cursorColumn > width_) lineEnd();
}

void Screen::writeByte(unsigned char byte) {
  ConsoleState& st = state_;
  switch (byte) {
    case 7:
      ++beepCount_;
      break;
    case 9:
      for (int n = 8 - (st.cursorColumn - 1) % 8; n > 0; --n) putCharacter(' ');
      break;
    case 10:
    case 13:
      lineEnd();
      break;
    case 11:
      st.cursorRow = 1;
      st.cursorColumn = 1;
      break;
    case 12:
      clear();
      break;
    case 28:  // right; from the last column to the next row, but not below row 24
      if (st.cursorColumn < width_) {
        ++st.cursorColumn;
      } else if (st.cursorRow < windowBottom) {
        st.cursorColumn = 1;
        ++st.cursorRow;
      }
      break;
    case 29:  // left; from column 1 to the last column of the row above
      if (st.cursorColumn > 1) {
        --st.cursorColumn;
      } else if (st.cursorRow > 1) {
        st.cursorColumn = width_;
        --st.cursorRow;
      }
      break;
    case 30:
      if (st.cursorRow > 1) --st.cursorRow;
      break;
    case 31:
      if (st.cursorRow < windowBottom) ++st.cursorRow;
      break;
    default:
      putCharacter(byte);
  }
}

void Screen::scrollWindow() {
  if (observer_) observer_->rowScrollingOff(*this);
  auto rowStart = [&](int row) { return cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)); };
  std::copy(rowStart(2), rowStart(windowBottom + 1), rowStart(1));
  std::fill(rowStart(windowBottom), rowStart(windowBottom + 1), blankCell());
  dirtyRows_ |= (std::uint32_t{1} << windowBottom) - 1;  // rows 1 to 24
  // Rows 2 to 24 move up one, row 24 is blank, row 25 stays.
  const std::uint32_t window = (std::uint32_t{1} << windowBottom) - 1;
  writtenRows_ = ((writtenRows_ & window) >> 1) | (writtenRows_ & ~window);
  ++scrollCount_;
}

void Screen::lineEnd() {
  state_.cursorColumn = 1;
  if (state_.cursorRow < windowBottom) {
    ++state_.cursorRow;
    return;
  }
  scrollWindow();
  state_.cursorRow = windowBottom;
}

void Screen::clear() {
  if (observer_) observer_->screenClearing(*this);
  std::fill(cells_.begin(), cells_.end(), blankCell());
  dirtyRows_ = (std::uint32_t{1} << rows) - 1;
  writtenRows_ = 0;
  ++clearCount_;
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
}

void Screen::setColours(std::optional<int> foreground, std::optional<int> background, std::optional<int> border) {
  if (foreground) {
    if (*foreground < 0 || *foreground > 31) raiseError(code::invalidArgument);
    state_.foreground = *foreground % 16;
    state_.blink = *foreground >= 16;
  }
  if (background) {
    if (*background < 0 || *background > 15) raiseError(code::invalidArgument);
    state_.background = *background % 8;
  }
  if (border) {
    if (*border < 0 || *border > 15) raiseError(code::invalidArgument);
    state_.border = *border;
  }
}

void Screen::placeCursor(std::optional<int> row, std::optional<int> column) {
  int r = row.value_or(state_.cursorRow);
  int c = column.value_or(state_.cursorColumn);
  if (r < 1 || r > rows) raiseError(code::invalidArgument);
  if (c < 1 || c > width_) raiseError(code::invalidArgument);
  state_.cursorRow = r;
  state_.cursorColumn = c;
}

}  // namespace tle
