// Numbered files: opened by a small whole number, read field by field,
// tested for their end, written piece by piece and closed all together.
//
// Every failure is raised as an error code (src/trap/error_trap.h); no
// operation returns an error value. The slot of a file is in
// files/file_slot.h, the reading rules in files/field_reader.h, the codes
// of the operating system's failures in files/failure_codes.h.
//
//   openFile(1, "sat.tle", "I")    the file must exist (53 otherwise)
//   openFile(2, "ORBEL.KEL", "O")  created, or emptied when it exists
//   openFile(1, "sat.tle", "a")    appended to; created when missing
//
// A file opened with "O" is locked (an exclusive lock that only refuses a
// second lock, platform::lockExclusive) before it is emptied, and stays
// locked until the table ends, also after closeAllFiles: another run that
// opens it with "O" while the lock is held fails with 75 and changes
// nothing. "A" appends: every write lands at the end of the file as it is
// at that moment.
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
// The name "-" opened for input is standard input.
//
// Names reach the file system as typed, because it tells upper from lower
// case; only the check for a device name ("KYBD:", "SCRN:", "NULL:",
// "LPT1:" ...) looks at the upper-cased name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/background_writer.h"
#include "files/descriptor.h"
#include "files/field_reader.h"
#include "files/file_slot.h"
#include "platform/file_handle.h"
#include "textnum/extended.h"
#include "textnum/text.h"

namespace tle {

class Console;

class FileTable {
 public:
  static constexpr int inputBlock = ::tle::inputBlock;
  static constexpr int maxField = ::tle::maxField;
  static constexpr std::size_t readAheadSize = ::tle::readAheadSize;

  // Bytes of whole blocks gathered before they are written in one request.
  static constexpr std::size_t manyBlocks = 384 * 1024;

  // console receives "SCRN:" output and gives "KYBD:" input; may be null,
  // and then those devices fail with code 57 like a device that is not there.
  // gatherLimit: see gather(); 0 writes every block as it ends.
  explicit FileTable(Console* console = nullptr, std::size_t gatherLimit = manyBlocks)
      : console_(console), gatherLimit_(gatherLimit) {}
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void openFile(int fileNumber, std::string_view name, std::string_view modeText, int recordLength = 128);
  // A source of elements: opened for input as "I" opens it, and only
  // read. Its data is its bytes without a UTF-8 byte-order mark at the
  // start (as Notepad and spreadsheets save one), followed by CR LF, as if
  // a line end had been added to the file: a last line without its line
  // end reads as a whole one. "-" is standard input. A source that starts
  // with the gzip magic (1F 8B) is read as the bytes it inflates to, in
  // the same few buffers whatever its length; a cut or damaged stream ends
  // its data after the bytes inflated before that, and the read past them
  // raises 62 (cut) or 5 (damaged) with the reason "damaged compressed
  // data" (files/field_reader.h).
  void openSource(int fileNumber, std::string_view name);
  // True when nothing but the end of the data is left. Never asks the
  // operating system and never moves the read position.
  bool atEndOfFile(int fileNumber);
  Text readField(int fileNumber);
  // The same field into `into`, in place of what it held; `into` keeps
  // that when a code is raised.
  void readFieldInto(int fileNumber, Text& into);
  // Fields into *into[read], *into[read + 1], ... up to *into[count - 1],
  // each after an atEndOfFile that is false, as those calls one after the
  // other would read them, with the same codes: it stops at the end of the
  // data. `read` counts the fields read, also when a code is raised.
  inline void readFieldsUnlessAtEnd(int fileNumber, Text* const* into, int count, int& read);
  // Each writer hands its bytes to the operating system before it returns,
  // unless the file gathers them (gather below).
  void writeText(int fileNumber, std::string_view text);
  void printNumberToFile(int fileNumber, Extended value);
  void writeLineEnd(int fileNumber);
  void writeSpaces(int fileNumber, int count);
  void closeAllFiles();

  // Gathering: from gather() on, the pieces written to the file are kept
  // in memory, and endBlock() marks where each whole block of the output
  // ends. Once `gatherLimit` bytes of whole blocks are kept, they go to the
  // operating system in one write request; flush() writes what is kept at
  // once. A gatherLimit of 0 writes each block in one request as it ends;
  // so does a file that is not a regular file (a pipe, a device), which may
  // take fewer bytes per request than asked.
  //
  // Whatever happens, the file ends up with exactly the bytes that writing
  // each block in a request of its own leaves:
  //   - a write that takes fewer bytes than asked is no failure: the next
  //     request goes on from where it stopped, and the one that fails says
  //     why with its own error number (a full disk 61 "no space left on
  //     the device", a file-size limit 61 "over the file-size limit", an
  //     input/output error 57); the block it cut is taken off again;
  //   - a write that waits for room (a pipe whose reader does not read)
  //     and meets a request to stop drops the block it was writing and
  //     throws StopHeard (files/stop_heard.h);
  //   - flush() after another failure writes what was kept before it, the
  //     pieces of an unfinished block included;
  //   - a signal that ends the program writes the whole blocks kept, and
  //     nothing of an unfinished one (held_blocks.h).
  // blocksWritten() tells how many whole blocks reached the file, so that
  // a failure can be shown for the block whose request it would have been.
  void gather(int fileNumber);
  void endBlock(int fileNumber);
  // A whole block composed straight into the gathered bytes of a file,
  // which from then on gathers (gather()): room for `size` bytes (at most
  // blockRoom) after those kept, the kept ones written first when they
  // would not leave it; nullptr for a file that is not on a disk, whose
  // pieces go through writeText. endComposedBlock then takes the `length`
  // bytes composed there as writeText of them and endBlock() would.
  char* roomForBlock(int fileNumber, std::size_t size);
  void endComposedBlock(int fileNumber, std::size_t length);
  void flush(int fileNumber);  // and stops gathering for the file
  // Forgets the pieces gathered after the last whole block: after a
  // failure, only whole blocks are to reach the file.
  void dropUnfinishedBlock(int fileNumber);
  void flushGathered();  // whatever file gathers; gathering goes on
  std::uint64_t blocksWritten(int fileNumber) const;

  bool isOpen(int fileNumber) const { return find(fileNumber) != nullptr; }

  // The run's output file, held from the start of a run to its end, and
  // written only through the descriptor that holds its lock:
  //   holdOutput(name)     opens it for appending, creating it when missing,
  //                        and locks it; nothing in it changes. Another
  //                        run's lock, a folder, a symbolic link another
  //                        user planted in a shared folder or one to no
  //                        file (platform/file_handle.h): 75; other
  //                        failures their codes.
  //   holdOutputDescriptor(h)  the same over an open handle (standard
  //                        output), which is neither locked nor emptied.
  //   isHeldOutput(n)      the open input file n is the held output itself
  //                        (the same file identity, by any name).
  //   heldOutputInPlace()  the name still leads to the held file: it was
  //                        not removed, renamed or replaced meanwhile.
  //   emptyHeldOutput()    empties it, the first time only.
  //   openHeldOutput(n)    opens file number n for appending on it, as
  //                        "A" would, through a duplicate of the held
  //                        descriptor (the same lock, the same file).
  //   closeFile(n)         writes what n gathered and closes it; a failed
  //                        write or close raises its code. Delayed write
  //                        failures (NFS, quotas) show at this close.
  // Output that fails with a write cut short or refused is cut back to the
  // last whole block (FileTable::endBlock), so the file holds whole blocks
  // after every failure.
  void holdOutput(std::string_view name);
  void holdOutputDescriptor(platform::Handle handle);
  bool isHeldOutput(int fileNumber) const;
  bool heldOutputInPlace() const;
  void emptyHeldOutput();
  void openHeldOutput(int fileNumber);
  void closeFile(int fileNumber);

  // Called before a source's read waits for bytes that have not come yet
  // (a pipe, a terminal): the driver shows its count meanwhile.
  void setBeforeWaiting(std::function<void()> work) { beforeWaiting_ = std::move(work); }

  // The bytes of an input file as they stand, for readers of whole
  // documents (files/document_bytes.cpp). Both start where the reads left
  // off and stop at the end of the data (the first ^Z or the physical end).
  // peekBlock shows the unread bytes of the current 128-byte block and
  // consumes nothing, so a later readField sees the same bytes; readBytes
  // takes up to `count` bytes and returns how many, 0 at the end of the
  // data. A failing read raises its code, as readField does; so does the
  // end of a cut or damaged gzip stream, where the other end gives none.
  std::string_view peekBlock(int fileNumber);
  std::size_t readBytes(int fileNumber, char* into, std::size_t count);

 private:
  FileSlot* find(int fileNumber);
  const FileSlot* find(int fileNumber) const;
  void readFieldsFindingSlot(int fileNumber, Text* const* into, int count, int& read);
  FileSlot& inputSlot(int fileNumber);
  FileSlot& outputSlot(int fileNumber);
  void writeBytes(FileSlot& slot, const char* bytes, std::size_t count);

  void writeOut(FileSlot& slot, const char* bytes, std::size_t count);
  void flushSlot(FileSlot& slot);
  void endGatheredBlock(FileSlot& slot);
  void writeGathered(FileSlot& slot);
  void writeGatheredBehind(FileSlot& slot);
  void takeBackgroundOutcome();
  void takeRequests(FileSlot& slot, std::uint64_t start, const BlockRequests& requests, const std::size_t* blockEnds);
  void handOver(FileSlot& slot, const char* bytes, std::size_t length, const std::size_t* blockEnds,
                std::size_t blocks);
  // Raises 75 when another holds it.
  void lockForOutput(platform::Handle handle, const platform::FileStatus& st);
  void openSlot(int fileNumber, std::string_view name, std::string_view modeText, int recordLength, bool source);

  void cutBackToWholeBlocks(FileSlot& slot);

  Console* console_;
  std::function<void()> beforeWaiting_;
  Descriptor heldOutput_;  // the run's output (holdOutput)
  std::string heldName_;   // its name; empty for a descriptor handed over
  platform::FileIdentity heldOutputIdentity_;
  bool heldOutputIdentityKnown_ = false;
  bool heldOutputRegular_ = false;
  bool heldOutputEmptied_ = false;
  Descriptor heldLock_;  // holds the lock of the file emptied last
  platform::FileIdentity heldLockIdentity_;
  std::vector<FileSlot> slots_;     // in the order the files were opened
  FileSlot* lastOutput_ = nullptr;  // the slot outputSlot found last
  FileSlot* lastInput_ = nullptr;   // the disk input slot readFieldsUnlessAtEnd found last
  // Room beyond the limit for the block that crosses it; a block of the
  // output is well under 2 KiB.
  static constexpr std::size_t blockRoom = 8192;
  std::size_t gatherLimit_;
  std::unique_ptr<char[]> gathered_;    // gatherLimit_ + blockRoom bytes, made at the first gather
  std::size_t gatheredLength_ = 0;      // of the one slot that is gathering
  std::vector<std::size_t> blockEnds_;  // where each whole block gathered ends
  bool holding_ = false;                // the whole blocks are held for a signal (held_blocks.h)
  // A full gathering of a regular file is written behind the conversion
  // (background_writer.h) from the spare buffer, while the next is
  // gathered; its outcome is taken at the next write of the gathered bytes.
  std::unique_ptr<char[]> spare_;
  std::vector<std::size_t> spareEnds_;
  int backgroundFile_ = 0;             // whose blocks are out
  std::uint64_t backgroundStart_ = 0;  // its transferred bytes when they went out
  bool noBackground_ = false;          // no thread could be made: written here
  BackgroundWriter background_;        // last, so that it ends before the buffers go
};

// The scanner reads every line of the source here: the slot found last,
// a disk file opened for input, is taken without a search.
void FileTable::readFieldsUnlessAtEnd(int fileNumber, Text* const* into, int count, int& read) {
  if (lastInput_ != nullptr && lastInput_->fileNumber == fileNumber) {
    readInputFields(*lastInput_, console_, into, count, read);
  } else {
    readFieldsFindingSlot(fileNumber, into, count, read);
  }
}

}  // namespace tle
