// The bytes of an open source file in chunks, for the document readers.
// Failures of the file raise their codes (files/file_table.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace tle {
class FileTable;
}

namespace tle::omm {

class ByteSource {
 public:
  static constexpr std::size_t chunkSize = 16384;

  // `stopRequested`, when given, is asked before each chunk: a request to
  // stop ends the bytes there, however long the token being read.
  ByteSource(FileTable& files, int fileNumber, std::function<bool()> stopRequested = {})
      : files_(files),
        fileNumber_(fileNumber),
        buffer_(std::make_unique<char[]>(chunkSize)),
        stopRequested_(std::move(stopRequested)) {}

  // The next bytes, valid until the next call; empty at the end of the data
  // and after a stop request.
  std::string_view next();
  bool atEnd() const { return atEnd_; }
  // True once a stop request ended the bytes: the reading ends there
  // without a word, as when the sink asks to stop.
  bool stopped() const { return stopped_; }

 private:
  FileTable& files_;
  int fileNumber_;
  std::unique_ptr<char[]> buffer_;
  std::function<bool()> stopRequested_;
  bool atEnd_ = false;
  bool stopped_ = false;
};

// Hands every chunk of the source to `reader.feed(bytes)` in order, then
// calls `reader.finish()` at the end of the data. When a feed returns false
// (the sink wants no more objects) or a stop is requested, the reading
// stops there, without finish.
template <typename Reader>
void feedChunks(ByteSource& source, Reader& reader) {
  for (;;) {
    const std::string_view bytes = source.next();
    if (source.stopped()) return;
    if (bytes.empty()) break;
    if (!reader.feed(bytes)) return;
  }
  reader.finish();
}

}  // namespace tle::omm
