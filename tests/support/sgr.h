// The colours of an SGR sequence ("ESC [ parameters m") as the tests read
// a terminal's bytes back: the parameters as numbers, and the settings the
// terminal display writes.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace tle::testing {

// "1;37;44" -> 1, 37, 44. An empty parameter is 0, so "" is 0 alone and
// "37;" is 37 then 0, as a terminal reads them.
inline std::vector<int> sgrValues(const std::string& parameters) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string::npos) end = parameters.size();
    values.push_back(std::atoi(parameters.substr(start, end - start).c_str()));
    if (end == parameters.size()) return values;
    start = end + 1;
  }
}

// Applies `value` when it is one of the settings the terminal display
// writes: 0 (the terminal's own colours), 30-37 and 90-97 (foreground 0-7
// and 8-15), 40-47 (background 0-7). False, and nothing changed, for any
// other number.
inline bool applyDisplaySgr(int value, int& foreground, int& background) {
  if (value == 0)
    foreground = background = -1;
  else if (value >= 30 && value <= 37)
    foreground = value - 30;
  else if (value >= 90 && value <= 97)
    foreground = value - 90 + 8;
  else if (value >= 40 && value <= 47)
    background = value - 40;
  else
    return false;
  return true;
}

}  // namespace tle::testing
