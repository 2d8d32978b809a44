// Copies of short byte runs in pieces of a fixed size, for the hot paths:
// no library call and no string instruction for a text of a few dozen
// bytes.
#pragma once

#include <cstddef>
#include <cstring>

namespace tle {

// Copies n bytes, the two ranges apart: sixteen at a time, the last piece
// ending at the last byte (overlapping the one before); fewer than sixteen
// as two overlapping pieces of eight, four, two or one. Never a byte
// outside either range.
inline void copyBytes(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

}  // namespace tle
