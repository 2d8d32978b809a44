// Element lines for tests: the worked example's lines, and lines with any
// catalogue field or content, with their checksum digit made right.
#pragma once

#include <string>
#include <string_view>

namespace tle::testing {

inline const std::string exampleLine1 = "1 25544U 98067A   05123.12345678  .00012341  00000-0  82341-4 0  9990";
inline const std::string exampleLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// The line with character 69 set to the modulo-10 sum of characters 1 to
// 68 (digits their value, "-" one).
inline std::string withChecksum(std::string line) {
  line.resize(68, ' ');
  int sum = 0;
  for (char c : line) sum += c == '-' ? 1 : (c >= '0' && c <= '9') ? c - '0' : 0;
  return line + static_cast<char>('0' + sum % 10);
}

// The line with columns from `column` (1-based) replaced by `text`.
inline std::string withField(std::string line, int column, std::string_view text) {
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return withChecksum(line);
}

inline std::string threeLines(std::string_view name, const std::string& line1, const std::string& line2,
                              std::string_view lineEnd = "\r\n") {
  return std::string(name) + std::string(lineEnd) + line1 + std::string(lineEnd) + line2 + std::string(lineEnd);
}

}  // namespace tle::testing
