// One open numbered file: what it is, which way it goes, and where reading
// or writing stands. The file table keeps the slots; the field reader reads
// through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tle {

enum class FileMode : std::uint8_t { input, output, append, binary, record };
enum class Device : std::uint8_t { disk, keyboard, screen, null, printer, serial };

// An input file is read in blocks of inputBlock bytes; a block shorter than
// that is followed by the end mark, and the data ends at the first end mark.
inline constexpr int inputBlock = 128;
inline constexpr unsigned char endMark = 26;  // ^Z
// No field is longer than this.
inline constexpr int maxField = 255;
// The operating system is asked for this many bytes at a time.
inline constexpr std::size_t readAheadSize = 65536;

struct FileSlot {
  int fileNumber = 0;
  int handle = -1;  // the file descriptor; -1 for a device
  Device device = Device::disk;
  FileMode mode = FileMode::input;
  std::uint8_t access = 0;        // 0 read, 1 write, 2 read and write
  std::uint64_t transferred = 0;  // input: bytes read so far; output: length so far
  std::uint64_t fileSize = 0;     // input: length at open; output: grows with each write
  int bufferSize = 1;             // 128 for input, 1 for output and append
  int position = 0;               // input: next unread byte of buffer; output: bytes since the last line end
  unsigned char buffer[inputBlock + 1] = {};  // input: the bytes read last, and room for the end mark
  int pendingKey = -1;                        // "KYBD:": a byte looked at but not yet read
  bool gathering = false;                     // writes are being gathered (see FileTable::gather)
  bool regularFile = false;                   // a disk file that takes every byte asked unless it fails
  std::uint64_t blocksWritten = 0;            // whole blocks (FileTable::endBlock) that reached the file
  // Input files: the operating system is asked for readAheadSize bytes at
  // a time, and the 128-byte blocks are taken from here.
  std::unique_ptr<unsigned char[]> readAhead;
  std::size_t aheadNext = 0;
  std::size_t aheadEnd = 0;
};

}  // namespace tle
