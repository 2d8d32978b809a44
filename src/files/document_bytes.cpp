// Raw reading of an input file for the readers of whole documents. The bytes
// pass through the same 128-byte blocks as readField's, so the two ways of
// reading meet the same end of the data and the same failures.
#include <algorithm>
#include <cstring>

#include "files/file_table.h"

namespace tle {

namespace {

constexpr unsigned char endMark = 26;  // ^Z

}  // namespace

std::string_view FileTable::peekBlock(int fileNumber) {
  FileSlot& slot = inputSlot(fileNumber);
  if (slot.device != Device::disk || peekByte(slot) < 0) return {};
  const unsigned char* start = slot.buffer + slot.position;
  const unsigned char* mark = std::find(start, static_cast<const unsigned char*>(slot.buffer + inputBlock), endMark);
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(mark - start)};
}

std::size_t FileTable::readBytes(int fileNumber, char* into, std::size_t count) {
  FileSlot& slot = inputSlot(fileNumber);
  std::size_t got = 0;
  while (got < count) {
    const int next = peekByte(slot);
    if (next < 0) break;
    if (slot.device != Device::disk) {
      into[got++] = static_cast<char>(next);
      skipByte(slot);
      continue;
    }
    const unsigned char* start = slot.buffer + slot.position;
    const std::size_t room = std::min(static_cast<std::size_t>(inputBlock - slot.position), count - got);
    const unsigned char* mark = std::find(start, start + room, endMark);
    const auto taken = static_cast<std::size_t>(mark - start);
    std::memcpy(into + got, start, taken);
    slot.position += static_cast<int>(taken);
    got += taken;
  }
  return got;
}

}  // namespace tle
