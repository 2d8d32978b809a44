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

}  // namespace tle::omm
