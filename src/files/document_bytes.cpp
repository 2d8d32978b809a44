// Raw reading of an input file for the readers of whole documents. The bytes
// pass through the same 128-byte blocks as readField's, so the two ways of
// reading meet the same end of the data and the same failures.
#include <algorithm>
#include <cstring>

#include "files/field_reader.h"
#include "files/file_table.h"

namespace tle {

namespace {

// The unread bytes of the slot's current block up to the end mark, after
// reading the next block when this one is used up; empty at the end of the
// data. Devices have no blocks: nothing.
std::string_view unreadBlock(FileSlot& slot) {
  if (slot.device != Device::disk) return {};
  if (slot.position >= inputBlock) readNextBlock(slot);
  const unsigned char* start = slot.block + slot.position;
  const unsigned char* end = slot.block + inputBlock;
  const unsigned char* mark = std::find(start, end, endMark);
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(mark - start)};
}

}  // namespace

std::string_view FileTable::peekBlock(int fileNumber) {
  FileSlot& slot = inputSlot(fileNumber);
  const std::string_view bytes = unreadBlock(slot);
  if (bytes.empty()) raiseIfCompressedDataEndsHere(slot);
  return bytes;
}

std::size_t FileTable::readBytes(int fileNumber, char* into, std::size_t count) {
  FileSlot& slot = inputSlot(fileNumber);
  std::size_t got = 0;
  while (got < count) {
    const std::string_view bytes = unreadBlock(slot);
    if (bytes.empty()) {
      // The bytes taken so far are given first; a cut or damaged gzip
      // stream raises at the next call.
      if (got == 0) raiseIfCompressedDataEndsHere(slot);
      break;
    }
    const std::size_t taken = std::min(bytes.size(), count - got);
    std::memcpy(into + got, bytes.data(), taken);
    slot.position += static_cast<int>(taken);
    got += taken;
  }
  return got;
}

}  // namespace tle
