#include "omm/byte_source.h"

#include "files/file_table.h"

namespace tle::omm {

std::string_view ByteSource::next() {
  if (atEnd_) return {};
  const std::size_t got = files_.readBytes(fileNumber_, buffer_.get(), chunkSize);
  if (got == 0) atEnd_ = true;
  return {buffer_.get(), got};
}

}  // namespace tle::omm
