// The pure screen model: 25 rows of `width` cells, the cursor and colours.
#pragma once

#include <cstdint>
#include <vector>

namespace tle {

struct Cell {
  unsigned char character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ConsoleState {
  int cursorRow = 1;
  int cursorColumn = 1;
  int foreground = 7;
  bool blink = false;
  int background = 0;
  int border = 0;
};

class Screen {
 public:
  static constexpr int rows = 25;
  explicit Screen(int width = 80, int startRow = 1, int startColumn = 1);

  int width() const { return width_; }
  const ConsoleState& state() const { return state_; }
  ConsoleState& state() { return state_; }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  Cell& cell(int row, int column) { return cells_[index(row, column)]; }

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * width_ + (column - 1));
  }
  int width_;
  ConsoleState state_;
  std::vector<Cell> cells_;
};

}  // namespace tle
