// The screen of a tmux window cell by cell, colours included: what
// `capture-pane -p -e` prints (SGR sequences and UTF-8 characters), read
// into a grid of glyphs with their foreground and background colours.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "support/sgr.h"

namespace tle::testing {

// One cell of the captured pane.
struct PaneCell {
  std::string glyph = " ";
  int foreground = -1;  // ANSI colour number; -1 the terminal's own
  int background = -1;
};

using Pane = std::vector<std::vector<PaneCell>>;  // [row 0..rows-1][column 0..columns-1]

// The colours an SGR sequence's parameters ("1;37;44") leave set.
inline void applySgr(const std::string& parameters, int& foreground, int& background) {
  const std::vector<int> values = sgrValues(parameters);
  for (std::size_t k = 0; k < values.size(); ++k) {
    int v = values[k];
    if (applyDisplaySgr(v, foreground, background)) continue;
    if (v == 39)
      foreground = -1;
    else if (v >= 100 && v <= 107)
      background = v - 100 + 8;
    else if (v == 49)
      background = -1;
    else if ((v == 38 || v == 48) && k + 2 < values.size() && values[k + 1] == 5) {
      (v == 38 ? foreground : background) = values[k + 2];
      k += 2;
    }
  }
}

// Reads capture-pane -e output into a pane of the given size; cells the
// capture does not reach stay blank in the terminal's own colours.
inline Pane parsePane(const std::string& capture, int columns, int rows) {
  Pane pane(static_cast<std::size_t>(rows), std::vector<PaneCell>(static_cast<std::size_t>(columns)));
  int foreground = -1, background = -1;
  std::istringstream lines(capture);
  std::string line;
  for (int row = 0; row < rows && std::getline(lines, line); ++row) {
    int column = 0;
    for (std::size_t i = 0; i < line.size();) {
      unsigned char b = static_cast<unsigned char>(line[i]);
      if (b == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        applySgr(line.substr(i + 2, end - i - 2), foreground, background);
        i = end + 1;
        continue;
      }
      std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      if (column < columns)
        pane[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            PaneCell{line.substr(i, length), foreground, background};
      ++column;
      i += length;
    }
  }
  return pane;
}

// The glyphs of a row, 1-based.
inline std::string rowText(const Pane& pane, int row) {
  std::string text;
  for (const PaneCell& cell : pane[static_cast<std::size_t>(row - 1)]) text += cell.glyph;
  return text;
}

}  // namespace tle::testing
