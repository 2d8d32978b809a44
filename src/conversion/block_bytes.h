// The bytes of one element block as they are composed (block_writer.h,
// standard_set.h).
#pragma once

#include <string_view>

#include "textnum/picture.h"

namespace tle {

// The block's pictures, each the one numeric field it holds.
namespace block_picture {
inline constexpr NumericField epoch = numericField("######.########");
inline constexpr NumericField angle = numericField("#####.####");
inline constexpr NumericField eccentricity = numericField("####.#######");
inline constexpr NumericField motion = numericField("#####.########");
inline constexpr NumericField whole = numericField("#####");  // the revolution and the checksum
}  // namespace block_picture

// The bytes of one block, composed in one buffer: line 1 with the name
// and the twelve lines after it. A name of up to maxComposedName bytes
// (every name the scanner makes: 255 bytes and the checksum mark) is
// composed with the rest; a longer one is left out of line 1 and written
// on its own (nameLeftOut).
struct BlockBytes {
  static constexpr int maxComposedName = 400;
  static constexpr int capacity = 1344;
  char bytes[capacity];
  int length = 0;
  int nameAt = 0;  // where line 1's name stands, or would stand when left out
  bool nameLeftOut = false;
  std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
};

}  // namespace tle
