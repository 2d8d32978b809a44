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

// The reason is not carried by the raised code yet; the damage texts are
// the one place that says why.
void documentDamaged(int code, std::string_view reason, std::uint32_t location) {
  static_cast<void>(reason);
  raiseError(code, location);
}

}  // namespace tle::omm
