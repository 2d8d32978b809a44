// Plain names for the rows of parameterised tests, so that a test's name,
// and the value gtest prints beside it, are words that stay the same from
// build to build (without them gtest shows the row's bytes):
//
//   INSTANTIATE_TEST_SUITE_P(Edges, ReaderTest, ::testing::Values(...), testNameOfRow);
//   void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.what; }
//
// testNameOfRow takes a row whose `what` holds its words: "CR LF lines"
// becomes "CRLFLines", "300-byte line: 255 then 45" "300ByteLine255Then45".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tle::testing {

inline std::string nameOfWords(std::string_view words) {
  std::string name;
  bool wordStart = true;
  for (char c : words) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name;
}

struct TestNameOfRow {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return nameOfWords(info.param.what);
  }
};
inline constexpr TestNameOfRow testNameOfRow{};

// A typed answer as it reads: CR as "\r", other control bytes as "\xNN".
inline std::string escapedText(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

}  // namespace tle::testing
