// Numbered files: opened by a small whole number, read field by field,
// tested for their end, written piece by piece and closed all together.
//
// Every failure is raised as an error code (src/trap/error_trap.h); no
// operation returns an error value. The slot of a file is in
// files/file_slot.h, the reading rules in files/field_reader.h, the codes
// of the operating system's failures in files/errno_codes.h.
//
//   openFile(1, "sat.tle", "I")    the file must exist (53 otherwise)
//   openFile(2, "ORBEL.KEL", "O")  created, or emptied when it exists
//   openFile(1, "sat.tle", "a")    appended to; created when missing
//
// A source line arrives from readField as one field: leading blanks
// dropped, trailing blanks kept, ended by CR, LF or a comma outside double
// quotes, at most 255 bytes. The data ends at the first ^Z (26) or the
// physical end, whichever comes first; reading past it raises 62.
//
//   "ISS\r\n1 25544U\r\n"  -> "ISS", "1 25544U", then atEndOfFile
//   "A\r\n\r\nB\r\n"       -> "A", "", "B"
//   "A\n\nB\n"             -> "A", "B"  (bare LF: empty lines vanish)
//   "SL-16 R/B, DEB\r\n"   -> "SL-16 R/B", "DEB"
//
// Names reach the file system as typed, because it tells upper from lower
// case; only the check for a device name ("KYBD:", "SCRN:", "NULL:",
// "LPT1:" ...) looks at the upper-cased name.
#pragma once

#include <string_view>
#include <vector>

#include "files/file_slot.h"
#include "textnum/extended.h"
#include "textnum/text.h"

namespace tle {

class Console;

class FileTable {
 public:
  static constexpr int inputBlock = ::tle::inputBlock;
  static constexpr int maxField = ::tle::maxField;
  static constexpr std::size_t readAheadSize = ::tle::readAheadSize;

  // console receives "SCRN:" output and gives "KYBD:" input; may be null,
  // and then those devices fail with code 57 like a device that is not there.
  explicit FileTable(Console* console = nullptr) : console_(console) {}
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void openFile(int fileNumber, std::string_view name, std::string_view modeText, int recordLength = 128);
  // True when nothing but the end of the data is left. Never asks the
  // operating system and never moves the read position.
  bool atEndOfFile(int fileNumber);
  Text readField(int fileNumber);
  // Each writer hands its bytes to the operating system before it returns.
  void writeText(int fileNumber, std::string_view text);
  void printNumberToFile(int fileNumber, Extended value);
  void writeLineEnd(int fileNumber);
  void writeSpaces(int fileNumber, int count);
  void closeAllFiles();

  // Gathering: from gather() on, the pieces written to the file are kept
  // in one fixed buffer and handed to the operating system in one write by
  // flush() (or earlier, when the buffer is full). A block of the output
  // costs one write request instead of about forty, and the file ends up
  // with exactly the bytes that writing piece by piece gives, also after a
  // failure: flush() after a failure writes what was gathered before it,
  // and a short write still keeps what was written and raises 61.
  void gather(int fileNumber);
  void flush(int fileNumber);

  bool isOpen(int fileNumber) const { return find(fileNumber) != nullptr; }

  // The bytes of an input file as they stand, for readers of whole
  // documents (files/document_bytes.cpp). Both start where the reads left
  // off and stop at the end of the data (the first ^Z or the physical end).
  // peekBlock shows the unread bytes of the current 128-byte block and
  // consumes nothing, so a later readField sees the same bytes; readBytes
  // takes up to `count` bytes and returns how many, 0 at the end of the
  // data. A failing read raises its code, as readField does.
  std::string_view peekBlock(int fileNumber);
  std::size_t readBytes(int fileNumber, char* into, std::size_t count);

 private:
  FileSlot* find(int fileNumber);
  const FileSlot* find(int fileNumber) const;
  FileSlot& inputSlot(int fileNumber);
  FileSlot& outputSlot(int fileNumber);
  void writeBytes(FileSlot& slot, const char* bytes, std::size_t count);

  void writeOut(FileSlot& slot, const char* bytes, std::size_t count);
  void flushSlot(FileSlot& slot);
  void writeGathered(FileSlot& slot);

  Console* console_;
  std::vector<FileSlot> slots_;     // in the order the files were opened
  FileSlot* lastOutput_ = nullptr;  // the slot outputSlot found last
  static constexpr std::size_t gatherCapacity = 4096;
  char gathered_[gatherCapacity];
  std::size_t gatheredLength_ = 0;  // of the one slot that is gathering
};

}  // namespace tle
