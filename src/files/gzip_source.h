// Reading a gzip stream as the bytes it holds, through zlib.
//
// A source whose first two bytes are the gzip magic (1F 8B) is read as the
// bytes its members inflate to: one member after the other, as `gzip -c a
// >> f` joins them, the whole stream in the same few buffers whatever its
// length (an input buffer of inputSize bytes and zlib's 32 KiB window;
// about 100 KiB in all). The compressed bytes come from a read function of
// the caller's, so any handle serves: a file, a pipe, standard input.
//
//   startsGzip("\x1F\x8B\x08...")          -> true
//   startsGzip("ISS (ZARYA)\r\n1 25544U")  -> false
//   GzipSource gz(readRaw);  gz.read(into, 65536) -> 65536, ..., 1203, 0
//   gz.end() -> GzipEnd::whole
//
// A stream that is not whole ends the data as damaged, with every byte
// inflated before the damage given first:
//   cut short inside a member (its header, its data or its trailer)  GzipEnd::cut
//   a bad header, bad deflate data, a wrong CRC or length,
//   bytes after the last member that start no member                 GzipEnd::damaged
// Zero bytes after the last member, up to the end (the padding of a tape
// or of a block device), are no damage: gzip itself takes them as the end.
// A damaged stream's bytes up to a wrong CRC are given before the check
// fails, as zcat gives them, since the check comes after its member.
//
// Both kinds raise with the one reason text damagedCompressedData:
// code 62 (read past the end) for a cut stream, as for a source whose
// bytes end inside a field; code 5 (invalid) for damaged bytes, as for a
// document that is not well formed (omm/readers.h keeps the same rule).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace tle {

// The first two bytes of every gzip member.
inline constexpr unsigned char gzipMagic[] = {0x1F, 0x8B};
// Why a compressed source ended the file.
inline constexpr std::string_view damagedCompressedData = "damaged compressed data";

// True when `bytes` start with the gzip magic. Fewer than two bytes are
// never gzip: give the first two bytes of a source, or all of a shorter one.
bool startsGzip(std::span<const unsigned char> bytes);

// How the stream ended, once read() has given 0.
enum class GzipEnd : std::uint8_t {
  notYet,   // bytes may still come
  whole,    // every member whole, nothing after them but zero bytes
  cut,      // the compressed bytes ended inside a member
  damaged,  // bytes that no gzip member can hold
};

class GzipSource {
 public:
  // Reads at most `count` compressed bytes into `into`: how many it read,
  // at least 1 until the end, then 0; or rawStopped, when a stop was
  // requested while it waited (no byte read, and the stream has not ended).
  // It may raise (a failed read): the source is then as before the call,
  // and the next read() asks again.
  using RawRead = std::function<std::size_t(unsigned char* into, std::size_t count)>;
  static constexpr std::size_t rawStopped = SIZE_MAX;

  // The compressed bytes are asked for this many at a time.
  static constexpr std::size_t inputSize = 65536;

  // `first`: compressed bytes the caller has read already (those it looked
  // at to see the magic); they come before those of `rawRead`. Raises 7
  // (std::bad_alloc) when zlib gets no memory.
  explicit GzipSource(RawRead rawRead, std::span<const unsigned char> first = {});
  ~GzipSource();
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  // At most `count` inflated bytes into `into`: how many. Like a read of a
  // pipe, it gives what it has without waiting for more: the raw read is
  // asked only while this call has given nothing, so a raise there never
  // takes bytes already inflated. 0 once the data has ended; end() then
  // says how. 0 with end() still notYet: the raw read said rawStopped; the
  // stream stands where it stood, and a later read() goes on from there.
  std::size_t read(unsigned char* into, std::size_t count);

  GzipEnd end() const { return end_; }
  // Members whose trailer has been checked so far.
  std::uint64_t members() const { return members_; }

  // The code for a stream that ended cut (62) or damaged (5); 0 otherwise.
  int failureCode() const;
  // Raises failureCode() with the reason damagedCompressedData, the file's
  // number and the source line (0: not known). Only for a failed end.
  [[noreturn]] void raiseFailure(int fileNumber, std::uint32_t line = 0,
                                 std::uint32_t location = __builtin_LINE()) const;

 private:
  struct Inflater;  // zlib's stream, out of this header

  enum class Fill : std::uint8_t { filled, ended, stopped };
  Fill fillInput();

  RawRead rawRead_;
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<unsigned char[]> input_;
  std::size_t inputCapacity_;
  bool betweenMembers_ = false;  // a member has ended; the next byte starts another, or padding
  bool padding_ = false;         // zero bytes after the last member
  GzipEnd end_ = GzipEnd::notYet;
  std::uint64_t members_ = 0;
};

}  // namespace tle
