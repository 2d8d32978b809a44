// The bytes of an open source file in chunks, for the document readers.
// Failures of the file raise their codes (files/file_table.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tle {
class FileTable;
}

namespace tle::omm {

class ByteSource {
 public:
  static constexpr std::size_t chunkSize = 16384;

  ByteSource(FileTable& files, int fileNumber)
      : files_(files), fileNumber_(fileNumber), buffer_(std::make_unique<char[]>(chunkSize)) {}

  // The next bytes, valid until the next call; empty at the end of the data.
  std::string_view next();
  bool atEnd() const { return atEnd_; }

 private:
  FileTable& files_;
  int fileNumber_;
  std::unique_ptr<char[]> buffer_;
  bool atEnd_ = false;
};

// Hands every chunk of the source to `reader.feed(bytes)` in order, then
// calls `reader.finish()` at the end of the data. When a feed returns false
// (the sink wants no more objects) the reading stops there, without finish.
template <typename Reader>
void feedChunks(ByteSource& source, Reader& reader) {
  for (;;) {
    const std::string_view bytes = source.next();
    if (bytes.empty()) break;
    if (!reader.feed(bytes)) return;
  }
  reader.finish();
}

}  // namespace tle::omm
