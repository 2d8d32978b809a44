// Bytes for the tests of gzip sources: gzip members as gzip writes them
// (zlib's deflate with the gzip wrapper), and catalogue text whose deflate
// data holds literals and matches of every length.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tle::testing {

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `plain` as one gzip member at `level`.
inline Bytes gzipped(const Bytes& plain, int level = Z_DEFAULT_COMPRESSION) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, static_cast<uLong>(plain.size())) + 32);
  s.next_in = const_cast<Bytef*>(plain.data());
  s.avail_in = static_cast<uInt>(plain.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Sets as a catalogue has them, each of other digits, CR LF after every
// line (some 6 bytes of deflate data a set).
inline Bytes catalogueText(std::size_t sets) {
  std::string text;
  std::uint32_t seed = 12345;
  auto digits = [&seed](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      out += static_cast<char>('0' + (seed >> 16) % 10);
    }
    return out;
  };
  for (std::size_t i = 0; i < sets; ++i) {
    const std::string number = digits(5);
    text += "OBJECT " + std::to_string(i) + "\r\n1 " + number + "U 98067A   " + digits(5) + "." + digits(8) + "  ." +
            digits(8) + "  00000-0  " + digits(5) + "-3 0  900" + digits(1) + "\r\n2 " + number + "  51." + digits(4) +
            " " + digits(3) + "." + digits(4) + " " + digits(7) + " 130.5360 325.0288 15." + digits(14) + "\r\n";
  }
  return bytesOf(text);
}

// The raw deflate data of `bytes` as non-final blocks that look back at
// nothing before them and end on a byte boundary (a full flush): such
// pieces may follow one another in any order, any number of times.
inline Bytes flushedBlocks(const Bytes& bytes) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, static_cast<uLong>(bytes.size())) + 64);
  s.next_in = const_cast<Bytef*>(bytes.data());
  s.avail_in = static_cast<uInt>(bytes.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FULL_FLUSH), Z_OK);
  EXPECT_EQ(s.avail_in, 0u);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// A gzip member of `head`, then `repeats` times `piece`, made as it is
// read: the header, the deflate blocks of `head`, those of `piece` over
// and over, an empty final block, the CRC and the length. Never more than
// one piece's deflate data in memory, however large the member.
struct RepeatedMember {
  Bytes parts[3];  // the header and the head's blocks, the piece's blocks, the end
  std::uint64_t repeats;
  std::uint64_t at = 0;  // bytes given so far

  RepeatedMember(const Bytes& head, const Bytes& piece, std::uint64_t count) : repeats(count) {
    parts[0] = joined({Bytes{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}, head.empty() ? Bytes{} : flushedBlocks(head)});
    parts[1] = flushedBlocks(piece);
    const uLong pieceCrc = crc32(0, piece.data(), static_cast<uInt>(piece.size()));
    uLong crc = crc32(0, head.data(), static_cast<uInt>(head.size()));
    for (std::uint64_t i = 0; i < repeats; ++i) crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(piece.size()));
    const std::uint64_t size = head.size() + piece.size() * repeats;
    parts[2] = {0x03, 0x00};  // the final block: fixed codes, nothing but its end
    for (int i = 0; i < 4; ++i) parts[2].push_back(static_cast<unsigned char>(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i) parts[2].push_back(static_cast<unsigned char>(size >> (8 * i)));
  }

  std::uint64_t size() const { return parts[0].size() + parts[1].size() * repeats + parts[2].size(); }

  // The next bytes of the member, at most `count`: how many.
  std::size_t operator()(unsigned char* into, std::size_t count) {
    std::size_t given = 0;
    const std::uint64_t middle = parts[1].size() * repeats;
    while (given < count && at < size()) {
      const unsigned char* from;
      std::uint64_t left;
      if (at < parts[0].size()) {
        from = parts[0].data() + at;
        left = parts[0].size() - at;
      } else if (at < parts[0].size() + middle) {
        const std::uint64_t in = (at - parts[0].size()) % parts[1].size();
        from = parts[1].data() + in;
        left = parts[1].size() - in;
      } else {
        const std::uint64_t in = at - parts[0].size() - middle;
        from = parts[2].data() + in;
        left = parts[2].size() - in;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count - given));
      std::copy_n(from, n, into + given);
      given += n;
      at += n;
    }
    return given;
  }
};

}  // namespace tle::testing
