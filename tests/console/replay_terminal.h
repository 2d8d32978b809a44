// A small model of a terminal for the display tests: it replays a byte
// stream of exactly the sequences the terminal display says it uses
// (cursor positions, SGR colours, erase, cursor show/hide, BEL, UTF-8
// glyphs) and fails the test on anything else.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"
#include "support/sgr.h"

namespace tle::consoletest {

// A terminal of rows x columns cells (25 x 80 unless told).
struct ReplayTerminal {
  ReplayTerminal() = default;
  ReplayTerminal(int rowCount, int columnCount)
      : rows(rowCount), columns(columnCount), cells(static_cast<std::size_t>(rowCount * columnCount)) {}

  struct Shown {
    std::string glyph = " ";
    int foreground = -1;  // -1: the terminal's own colour
    int background = -1;
  };
  int rows = 25, columns = 80;
  std::vector<Shown> cells = std::vector<Shown>(25 * 80);
  int row = 1, column = 1;
  int foreground = -1, background = -1;
  bool cursorShown = true;
  int beeps = 0;
  int erases = 0;

  Shown& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))]; }

  // Only the display's own settings, and 5 (blink); anything else fails.
  void sgr(const std::string& parameters) {
    for (int v : testing::sgrValues(parameters))
      if (!testing::applyDisplaySgr(v, foreground, background) && v != 5) ADD_FAILURE() << "SGR " << v;
  }

  void replay(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "ESC not followed by [ at " << i;
        std::size_t j = i + 2;
        while (j < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';' || bytes[j] == '?'))
          ++j;
        ASSERT_LT(j, bytes.size());
        std::string parameters = bytes.substr(i + 2, j - i - 2);
        char final = bytes[j];
        if (final == 'H') {
          std::size_t semicolon = parameters.find(';');
          ASSERT_NE(semicolon, std::string::npos);
          row = std::stoi(parameters.substr(0, semicolon));
          column = std::stoi(parameters.substr(semicolon + 1));
          EXPECT_TRUE(row >= 1 && row <= rows && column >= 1 && column <= columns) << row << "," << column;
        } else if (final == 'm') {
          sgr(parameters);
        } else if (final == 'J' && parameters == "2") {
          for (Shown& s : cells) s = Shown{" ", -1, background};
          ++erases;
        } else if (final == 'h' && parameters == "?25") {
          cursorShown = true;
        } else if (final == 'l' && parameters == "?25") {
          cursorShown = false;
        } else {
          ADD_FAILURE() << "unknown sequence ESC [ " << parameters << final;
        }
        i = j + 1;
        continue;
      }
      if (b == 7) {
        ++beeps;
        ++i;
        continue;
      }
      ASSERT_GE(b, 32) << "raw control byte " << int(b) << " at " << i;
      std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      ASSERT_LE(i + length, bytes.size());
      ASSERT_LE(column, columns) << "written past the last column";
      at(row, column) = Shown{bytes.substr(i, length), foreground, background};
      ++column;
      i += length;
    }
  }

  // Compares every cell with the model.
  void expectShows(const Screen& screen, bool colour = true) { expectShowsWindow(screen, 1, 1, colour); }
  // Compares every cell with the model's cell top - 1 rows down and
  // left - 1 columns right of it.
  void expectShowsWindow(const Screen& screen, int top, int left, bool colour = true) {
    for (int r = 1; r <= std::min(rows, Screen::rows - top + 1); ++r)
      for (int c = 1; c <= std::min(columns, screen.width() - left + 1); ++c) {
        const Cell& cell = screen.cell(r + top - 1, c + left - 1);
        Shown& shown = at(r, c);
        ASSERT_EQ(shown.glyph, std::string(cp437Glyph(cell.character))) << r << "," << c;
        if (!colour) continue;
        static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int expectedForeground = (cell.foreground & 8) + ansi[cell.foreground & 7];
        ASSERT_EQ(shown.foreground, expectedForeground) << r << "," << c;
        ASSERT_EQ(shown.background, ansi[cell.background]) << r << "," << c;
      }
  }
};

}  // namespace tle::consoletest
