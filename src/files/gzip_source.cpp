#include "files/gzip_source.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "trap/error_trap.h"

namespace tle {

namespace {

// zlib's window of 2^15 bytes, with its gzip wrapper only: after the first
// member a zlib or raw deflate stream is no member but damage.
constexpr int gzipOnly = 16 + MAX_WBITS;

// zlib counts a call's bytes in uInt.
uInt chunkOf(std::size_t count) { return static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX)); }

}  // namespace

bool startsGzip(std::span<const unsigned char> bytes) {
  return bytes.size() >= sizeof gzipMagic && bytes[0] == gzipMagic[0] && bytes[1] == gzipMagic[1];
}

struct GzipSource::Inflater {
  z_stream stream{};
};

GzipSource::GzipSource(RawRead rawRead, std::span<const unsigned char> first)
    : rawRead_(std::move(rawRead)),
      inflater_(std::make_unique<Inflater>()),
      input_(std::make_unique_for_overwrite<unsigned char[]>(std::max(inputSize, first.size()))),
      inputCapacity_(std::max(inputSize, first.size())) {
  z_stream& s = inflater_->stream;
  const int started = inflateInit2(&s, gzipOnly);
  if (started == Z_MEM_ERROR) throw std::bad_alloc();
  if (started != Z_OK) raiseError(code::otherFileFailure);  // a zlib unlike the one built against
  if (!first.empty()) std::memcpy(input_.get(), first.data(), first.size());
  s.next_in = input_.get();
  s.avail_in = chunkOf(first.size());
}

GzipSource::~GzipSource() { inflateEnd(&inflater_->stream); }

GzipSource::Fill GzipSource::fillInput() {
  z_stream& s = inflater_->stream;
  const std::size_t asked = rawRead_(input_.get(), inputCapacity_);
  if (asked == rawStopped) return Fill::stopped;
  const std::size_t got = std::min(asked, inputCapacity_);
  s.next_in = input_.get();
  s.avail_in = chunkOf(got);
  return got != 0 ? Fill::filled : Fill::ended;
}

std::size_t GzipSource::read(unsigned char* into, std::size_t count) {
  if (end_ != GzipEnd::notYet) return 0;
  z_stream& s = inflater_->stream;
  std::size_t given = 0;
  while (given < count) {
    if (betweenMembers_) {
      if (s.avail_in == 0) {
        if (given != 0) break;  // no raw read with bytes in hand
        const Fill fill = fillInput();
        if (fill == Fill::stopped) break;
        if (fill == Fill::ended) {
          end_ = GzipEnd::whole;
          break;
        }
      }
      if (padding_ || s.next_in[0] == 0) {
        padding_ = true;
        const unsigned char* const from = s.next_in;
        if (std::any_of(from, from + s.avail_in, [](unsigned char b) { return b != 0; })) {
          end_ = GzipEnd::damaged;
          break;
        }
        s.next_in += s.avail_in;
        s.avail_in = 0;
        continue;
      }
      if (s.next_in[0] != gzipMagic[0]) {
        end_ = GzipEnd::damaged;  // bytes after the last member
        break;
      }
      inflateReset(&s);  // the rest of the next header is zlib's to check
      betweenMembers_ = false;
    }

    s.next_out = into + given;
    s.avail_out = chunkOf(count - given);
    const uInt room = s.avail_out;
    const int inflated = inflate(&s, Z_NO_FLUSH);
    given += room - s.avail_out;
    if (inflated == Z_STREAM_END) {
      ++members_;
      betweenMembers_ = true;
    } else if (inflated == Z_BUF_ERROR && s.avail_in == 0) {
      // Nothing more without more compressed bytes (zlib has written out
      // everything it held, or it would have made progress).
      if (given != 0) break;
      const Fill fill = fillInput();
      if (fill == Fill::stopped) break;
      if (fill == Fill::ended) {
        end_ = GzipEnd::cut;
        break;
      }
    } else if (inflated == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (inflated != Z_OK) {
      end_ = GzipEnd::damaged;  // a bad header, bad deflate data, a wrong CRC or length
      break;
    }
  }
  return given;
}

int GzipSource::failureCode() const {
  switch (end_) {
    case GzipEnd::cut:
      return code::readPastEnd;
    case GzipEnd::damaged:
      return code::invalidArgument;
    default:
      return 0;
  }
}

void GzipSource::raiseFailure(int fileNumber, std::uint32_t line, std::uint32_t location) const {
  raiseError(failureCode(), Reason{.text = damagedCompressedData, .line = line, .file = fileNumber}, location);
}

}  // namespace tle
