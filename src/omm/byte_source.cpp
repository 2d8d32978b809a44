/*
 * Serves a file in chunks through one reused buffer; once the data ends or a stop is requested,
 * every later call returns empty without reading again.
 */
#include "omm/byte_source.h"

#include "files/file_table.h"
#include "omm/readers.h"

namespace tle::omm {

std::string_view ByteSource::next() {
  if (atEnd_ || stopped_) return {};
  if (stopRequested_ && stopRequested_()) {
    stopped_ = true;
    return {};
  }
  const std::size_t got = files_.readBytes(fileNumber_, buffer_.get(), chunkSize);
  if (got == 0) atEnd_ = true;
  return {buffer_.get(), got};
}

void documentDamaged(int code, std::string_view reason, std::uint32_t location) {
  raiseError(code, Reason{.text = reason}, location);
}

}  // namespace tle::omm
