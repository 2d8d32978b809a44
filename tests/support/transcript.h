// A display that keeps what a user would have seen: every row as it
// scrolled off the top, then the final screen, trailing blanks removed.
#pragma once

#include <string>
#include <vector>

#include "console/display.h"
#include "console/screen.h"

namespace tle::testing {

// The bytes of a row as they are, trailing blanks removed.
inline std::string rowText(const Screen& screen, int row) { return screen.rowText(row, {.trailingBlanks = false}); }

class TranscriptDisplay : public Display {
 public:
  void rowScrollingOff(const Screen& screen) override { rows.push_back(rowText(screen, 1)); }
  void finish(const Screen& screen) override {
    finished = true;
    for (int r = 1; r <= Screen::rows; ++r) finalRows.push_back(rowText(screen, r));
  }
  // Everything seen, one row a line.
  std::string all() const {
    std::string text;
    for (const auto& r : rows) text += r + "\n";
    for (const auto& r : finalRows) text += r + "\n";
    return text;
  }
  int count(const std::string& what) const {
    std::string text = all();
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::vector<std::string> rows;
  std::vector<std::string> finalRows;
  bool finished = false;
};

}  // namespace tle::testing
