// One open numbered file: what it is, which way it goes, and where reading
// or writing stands. The file table keeps the slots; the field reader reads
// through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "files/gzip_source.h"
#include "platform/file_handle.h"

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
// The name under which standard input is opened for reading.
inline constexpr std::string_view standardInputName = "-";
// The block of a slot that has read none yet: its bytes are all zero.
inline constexpr unsigned char noBlock[inputBlock + 1] = {};

struct FileSlot {
  int fileNumber = 0;
  platform::Handle handle = platform::noHandle;  // the open file; noHandle for a device
  Device device = Device::disk;
  FileMode mode = FileMode::input;
  std::uint8_t access = 0;          // 0 read, 1 write, 2 read and write
  std::uint64_t transferred = 0;    // input: bytes read so far; output: length so far
  std::uint64_t fileSize = 0;       // input: the data's length, when known; output: grows with each write
  int bufferSize = 1;               // 128 for input, 1 for output and append
  int position = 0;                 // input: next unread byte of block; output: bytes since the last line end
  int pendingKey = -1;              // "KYBD:": a byte looked at but not yet read
  bool gathering = false;           // writes are being gathered (see FileTable::gather)
  bool regularFile = false;         // a disk file that takes every byte asked unless it fails
  std::uint64_t blocksWritten = 0;  // whole blocks (FileTable::endBlock) that reached the file
  // Output: the file's length at the end of the last whole block that
  // reached it; a failed write is cut back to it.
  std::uint64_t wholeLength = 0;
  bool wholeBlocksOnly = false;  // the run's output (FileTable::openHeldOutput)
  // Input: the bytes the operating system has given so far (a gzip
  // source's: up to its magic), and whether the data has ended;
  // sizeAtOpen is the length of a regular file when it was opened, whose
  // end is then known in advance. A source
  // (FileTable::openSource) is read as its bytes, without a UTF-8
  // byte-order mark at its start, followed by CR LF, as if a line end had
  // been added to the file.
  bool source = false;
  // Called before a read that would wait (a pipe with nothing in it yet),
  // so that the screen shows everything done so far meanwhile.
  const std::function<void()>* beforeWaiting = nullptr;
  std::uint64_t received = 0;
  std::uint64_t sizeAtOpen = 0;
  bool endSeen = false;
  // The data ended where a request to stop ended a wait for more: a field
  // cut short there stops the run (files/stop_heard.h), no failure.
  bool endedByStop = false;
  // Input files: the operating system is asked for aheadSize bytes at a
  // time, and the 128-byte blocks are runs of readAhead. The bytes not yet
  // taken into a block stay behind the current one, so a block never needs
  // a copy of its own: when fewer than a block are left they move to the
  // front of readAhead and the next request is added behind them.
  std::unique_ptr<unsigned char[]> readAhead;  // aheadSize + inputBlock + 3 bytes, made at the first read
  std::size_t aheadSize = readAheadSize;
  const unsigned char* block = noBlock;  // the current block: blockLength bytes, then the end mark if short
  int blockLength = inputBlock;
  std::size_t blockStart = 0;  // where the current block begins in readAhead
  std::size_t aheadNext = 0;   // the first byte of readAhead not yet in a block
  std::size_t aheadEnd = 0;    // the bytes readAhead holds
  // The bytes before this in readAhead can be looked at without asking the
  // operating system: the current block and the whole blocks after it, or
  // a short block and its end mark. 0 while a block is being read.
  std::size_t scanEnd = 0;
  // A source whose first bytes are the gzip magic: its data is the bytes
  // they inflate to, read into readAhead as the operating system's bytes
  // are for any other source. It is then read as a pipe is (regularFile
  // false, its length not known); compressedRegular says whether the
  // compressed bytes are a regular file, which can be read again from its
  // start (lineOfCut). When the stream ends cut or damaged, its data ends
  // after every byte inflated before that, without the line end a source
  // is read with, and a read past them raises the stream's failure.
  std::unique_ptr<GzipSource> gzip;
  bool compressedRegular = false;
};

// The end test of a disk slot read for input: the end mark is next, or the
// block is used up and the file's length has been read.
inline bool endOfData(const FileSlot& slot) {
  if (slot.position < inputBlock) return slot.block[slot.position] == endMark;
  return slot.transferred >= slot.fileSize;
}

}  // namespace tle
