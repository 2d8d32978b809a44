// The writers of FileTable: text, numbers, blanks and line ends into an
// output file, and the gathering of whole blocks into large requests that
// fail exactly where one request per block would have failed.
#include <cstring>
#include <string>

#include "console/console.h"
#include "files/failure_codes.h"
#include "files/file_table.h"
#include "files/held_blocks.h"
#include "files/stop_heard.h"
#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "textnum/number_text.h"
#include "trap/error_trap.h"

namespace tle {

FileSlot& FileTable::outputSlot(int fileNumber) {
  if (lastOutput_ != nullptr && lastOutput_->fileNumber == fileNumber) return *lastOutput_;
  FileSlot* slot = find(fileNumber);
  if (!slot || slot->mode == FileMode::input || slot->mode == FileMode::binary) raiseError(code::badFileMode);
  if (slot->device == Device::keyboard) raiseError(code::badFileMode);
  lastOutput_ = slot;  // the block writer writes some forty pieces to one file
  return *slot;
}

inline void FileTable::writeBytes(FileSlot& slot, const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (slot.gathering && slot.device == Device::disk) {
    const std::size_t capacity = gatherLimit_ + blockRoom;
    if (gatheredLength_ + count > capacity) writeGathered(slot);
    if (count <= capacity) {
      std::memcpy(gathered_.get() + gatheredLength_, bytes, count);
      gatheredLength_ += count;
      slot.position += static_cast<int>(count);
      return;
    }
  }
  writeOut(slot, bytes, count);
  slot.position += static_cast<int>(count);
}

// The bytes in as many requests as the file takes: a request that takes
// fewer is followed by one for the rest, and the one that takes none says
// why (its error number; no room when it gives none).
void FileTable::writeOut(FileSlot& slot, const char* bytes, std::size_t count) {
  if (slot.device == Device::screen) {
    console_->printText(std::string_view(bytes, count));
  } else if (slot.device == Device::disk) {
    while (count > 0) {
      const std::int64_t n = platform::writeSome(slot.handle, bytes, count);
      if (n <= 0) {
        const platform::SystemError failure = n < 0 ? platform::lastError() : 0;
        cutBackToWholeBlocks(slot);
        if (n == platform::writeStopped) throw StopHeard{};
        if (n < 0) raiseFailure(failure, slot.fileNumber);
        raiseError(code::diskFull, Reason{.file = slot.fileNumber});
      }
      slot.transferred += static_cast<std::uint64_t>(n);
      slot.fileSize += static_cast<std::uint64_t>(n);
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return;
  }
  slot.transferred += count;
  slot.fileSize += count;
}

void FileTable::gather(int fileNumber) {
  FileSlot& slot = outputSlot(fileNumber);
  if (slot.gathering) return;
  for (FileSlot& other : slots_) {
    if (other.gathering && &other != &slot) flushSlot(other);
  }
  if (!gathered_) {
    gathered_ = std::make_unique_for_overwrite<char[]>(gatherLimit_ + blockRoom);
    blockEnds_.reserve(gatherLimit_ / 256 + 16);
  }
  slot.gathering = true;
}

void FileTable::endBlock(int fileNumber) {
  FileSlot& slot = outputSlot(fileNumber);
  if (!slot.gathering || slot.device != Device::disk) {
    ++slot.blocksWritten;  // its pieces went out as they came
    slot.wholeLength = slot.transferred;
    return;
  }
  endGatheredBlock(slot);
}

void FileTable::endGatheredBlock(FileSlot& slot) {
  blockEnds_.push_back(gatheredLength_);
  if (!slot.regularFile) {
    writeGathered(slot);
  } else if (gatheredLength_ >= gatherLimit_ || blockEnds_.size() == blockEnds_.capacity()) {
    writeGatheredBehind(slot);
  } else {
    holdBlocks(slot.handle, gathered_.get(), gatheredLength_);
    holding_ = true;
  }
}

char* FileTable::roomForBlock(int fileNumber, std::size_t size) {
  FileSlot& slot = outputSlot(fileNumber);
  if (!slot.gathering) gather(fileNumber);
  if (slot.device != Device::disk || size > blockRoom) return nullptr;
  if (gatheredLength_ + size > gatherLimit_ + blockRoom) writeGathered(slot);
  return gathered_.get() + gatheredLength_;
}

void FileTable::endComposedBlock(int fileNumber, std::size_t length) {
  FileSlot& slot = outputSlot(fileNumber);
  gatheredLength_ += length;
  slot.position += static_cast<int>(length);
  endGatheredBlock(slot);
}

void FileTable::dropUnfinishedBlock(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (!slot || !slot->gathering) return;
  gatheredLength_ = blockEnds_.empty() ? 0 : blockEnds_.back();
}

void FileTable::flush(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (slot && slot->gathering) flushSlot(*slot);
}

void FileTable::flushGathered() {
  for (FileSlot& slot : slots_) {
    if (slot.gathering) writeGathered(slot);
  }
}

std::uint64_t FileTable::blocksWritten(int fileNumber) const {
  const FileSlot* slot = find(fileNumber);
  return slot ? slot->blocksWritten : 0;
}

void FileTable::flushSlot(FileSlot& slot) {
  slot.gathering = false;
  writeGathered(slot);
}

void FileTable::writeGathered(FileSlot& slot) {
  takeBackgroundOutcome();
  if (gatheredLength_ == 0) return;
  std::optional<Handover> handover;
  if (holding_) {
    handover.emplace();  // from here on no signal handler writes these bytes too
    holding_ = false;
  }
  struct Emptied {  // the buffer is empty again, also after a failure, before a signal can come
    FileTable& table;
    ~Emptied() {
      table.gatheredLength_ = 0;
      table.blockEnds_.clear();
    }
  } emptied{*this};
  handOver(slot, gathered_.get(), gatheredLength_, blockEnds_.data(), blockEnds_.size());
}

// The whole blocks gathered go to the background writer, and the
// gathering goes on in the spare buffer; the outcome of the blocks it
// wrote before is taken first. Where no thread can be made, they are
// written here.
void FileTable::writeGatheredBehind(FileSlot& slot) {
  takeBackgroundOutcome();
  if (noBackground_ || gatherLimit_ == 0) {
    writeGathered(slot);
    return;
  }
  if (!spare_) {
    spare_ = std::make_unique_for_overwrite<char[]>(gatherLimit_ + blockRoom);
    spareEnds_.reserve(blockEnds_.capacity());
  }
  bool begun;
  {
    Handover handover;  // no signal handler runs while the buffers change hands, and nothing is held
    holding_ = false;
    std::swap(gathered_, spare_);
    std::swap(blockEnds_, spareEnds_);
    backgroundFile_ = slot.fileNumber;
    backgroundStart_ = slot.transferred;
    const std::size_t length = gatheredLength_;
    gatheredLength_ = 0;
    blockEnds_.clear();
    begun = background_.begin(slot.handle, spare_.get(), length, spareEnds_.data(), spareEnds_.size(), slot.transferred,
                              slot.wholeBlocksOnly);
    if (!begun) {
      std::swap(gathered_, spare_);
      std::swap(blockEnds_, spareEnds_);
      gatheredLength_ = length;
    }
  }
  if (!begun) {
    noBackground_ = true;
    writeGathered(slot);
  }
}

// The outcome of the blocks written behind, counted as if written just
// now: a failure cuts the file back to whole blocks and is raised, and the
// blocks gathered since, which would have come after the failed request,
// are dropped.
void FileTable::takeBackgroundOutcome() {
  if (!background_.busy()) return;
  const BlockRequests r = background_.finish();
  FileSlot* slot = find(backgroundFile_);
  if (!slot) return;
  if (!r.complete()) {
    Handover handover;
    holding_ = false;
    gatheredLength_ = 0;
    blockEnds_.clear();
  }
  takeRequests(*slot, backgroundStart_, r, spareEnds_.data());
}

// What the requests of gathered blocks left, counted into the slot that
// made them (its transferred bytes `start` before them); a failure cuts the
// file back to whole blocks and is raised.
void FileTable::takeRequests(FileSlot& slot, std::uint64_t start, const BlockRequests& r,
                             const std::size_t* blockEnds) {
  slot.transferred += r.done;
  slot.fileSize += r.done;
  slot.blocksWritten += r.whole;
  if (r.whole > 0) slot.wholeLength = start + blockEnds[r.whole - 1];
  if (r.complete()) return;
  cutBackToWholeBlocks(slot);
  if (r.stopped) throw StopHeard{};
  if (r.failure != 0) raiseFailure(r.failure, slot.fileNumber);
  raiseError(code::diskFull, Reason{.file = slot.fileNumber});
}

// The gathered bytes in as few requests as the file takes, each going on
// where the one before stopped, failing where the request of the block
// that holds the first byte not taken would have failed, with that
// request's reason. blockEnds are the ends of the whole blocks among the
// bytes; bytes after the last end are the pieces of an unfinished block.
void FileTable::handOver(FileSlot& slot, const char* bytes, std::size_t length, const std::size_t* blockEnds,
                         std::size_t blocks) {
  const std::uint64_t start = slot.transferred;
  auto write = [&slot](const char* at, std::size_t count) { return platform::writeSome(slot.handle, at, count); };
  takeRequests(slot, start, writeBlockRequests(write, bytes, length, blockEnds, blocks), blockEnds);
}

// The run's output holds whole blocks after every failure: the bytes of a
// block that did not reach the file whole are taken off it again. Only a
// regular file can be cut; a pipe takes a block whole or not at all.
void FileTable::cutBackToWholeBlocks(FileSlot& slot) {
  if (!slot.wholeBlocksOnly || !slot.regularFile || slot.transferred == slot.wholeLength) return;
  if (platform::truncate(slot.handle, slot.wholeLength)) slot.transferred = slot.fileSize = slot.wholeLength;
}

void FileTable::writeText(int fileNumber, std::string_view text) {
  FileSlot& slot = outputSlot(fileNumber);
  writeBytes(slot, text.data(), text.size());
}

void FileTable::printNumberToFile(int fileNumber, Extended value) {
  FileSlot& slot = outputSlot(fileNumber);
  FreeText printed = printedForm(value);
  writeBytes(slot, printed.bytes, static_cast<std::size_t>(printed.length));
}

void FileTable::writeLineEnd(int fileNumber) {
  FileSlot& slot = outputSlot(fileNumber);
  if (slot.device == Device::screen) {
    console_->printLineEnd();
  } else {
    writeBytes(slot, "\r\n", 2);
  }
  slot.position = 0;
}

void FileTable::writeSpaces(int fileNumber, int count) {
  static constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  FileSlot& slot = outputSlot(fileNumber);
  if (count < 0 || count > 255) raiseError(code::invalidArgument);
  while (count > 0) {
    int piece = count < 16 ? count : 16;
    writeBytes(slot, blanks, static_cast<std::size_t>(piece));
    count -= piece;
  }
}

}  // namespace tle
