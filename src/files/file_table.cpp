#include "files/file_table.h"

#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "files/descriptor.h"
#include "files/failure_codes.h"
#include "files/field_reader.h"
#include "files/stop_heard.h"
#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

struct DeviceName {
  const char* name;
  Device device;
};
constexpr DeviceName deviceTable[] = {
    {"KYBD:", Device::keyboard}, {"SCRN:", Device::screen},  {"NULL:", Device::null},   {"LPT1:", Device::printer},
    {"LPT2:", Device::printer},  {"LPT3:", Device::printer}, {"COM1:", Device::serial}, {"COM2:", Device::serial},
};

bool deviceFor(std::string_view name, Device& device) {
  if (name.size() < 5) return false;
  char upper[5];
  for (int i = 0; i < 5; ++i) {
    char c = name[static_cast<std::size_t>(i)];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const DeviceName& d : deviceTable) {
    if (std::string_view(upper, 5) == d.name) {
      device = d.device;
      return true;
    }
  }
  return false;
}

bool modeFor(std::string_view modeText, FileMode& mode) {
  if (modeText.empty()) return false;
  switch (modeText[0]) {
    case 'I':
    case 'i':
      mode = FileMode::input;
      return true;
    case 'O':
    case 'o':
      mode = FileMode::output;
      return true;
    case 'A':
    case 'a':
      mode = FileMode::append;
      return true;
    case 'B':
    case 'b':
      mode = FileMode::binary;
      return true;
    case 'R':
    case 'r':
      mode = FileMode::record;
      return true;
    default:
      return false;
  }
}

// A disk file opened for `mode`: output creates it (it is emptied once it
// is locked, FileTable::lockForOutput), input needs it, append, binary and
// record create it when it is missing. Appending writes every byte at the
// end of the file as it is then, also after another program cut it, and a
// file that may only grow (append-only) can be appended to. A file to
// write is opened without waiting (a pipe without a reader fails at once);
// a file to read as any reader opens it (a named pipe waits for its
// writer, unless a stop is requested).
Descriptor openDiskFile(std::string_view name, FileMode mode) {
  using platform::Access;
  const std::string path(name);
  platform::Handle handle = platform::noHandle;
  switch (mode) {
    case FileMode::output:
      handle = platform::openFile(path, Access::write, {.create = true});
      break;
    case FileMode::input:
      // "-" is standard input, as in every program that reads files.
      handle = name == standardInputName ? platform::duplicate(platform::standardInput())
                                         : platform::openFile(path, Access::read);
      break;
    case FileMode::append:
    case FileMode::binary:
    case FileMode::record: {
      const Access access = mode == FileMode::append ? Access::write : Access::readWrite;
      const bool append = mode == FileMode::append;
      handle = platform::openFile(path, access, {.append = append});
      if (handle == platform::noHandle && errorCodeFor(platform::lastError(), name) == code::fileNotFound)
        handle = platform::openFile(path, access, {.create = true, .append = append});
      break;
    }
  }
  if (handle == platform::noHandle) raiseFailure(platform::lastError(), 0, name);
  return Descriptor(handle);
}

}  // namespace

FileTable::~FileTable() { closeAllFiles(); }

namespace {

// Empties a regular output file open at `handle`, `name` its name. The
// cut is made through an open file of its own when the name still leads
// to the same file, closed again at once: on ext4 a file cut to nothing
// is flushed to the disk when the open file that cut it is closed (so
// that a program replacing a file's contents finds them after a crash),
// which for the open file that the blocks go through would be the run's
// end, 20 to 50 ms for a million blocks; closed before the first block,
// that open file has nothing to flush. Otherwise, or when that open or
// cut fails, the file is cut through `handle`. False, with the error
// number, when it cannot be.
bool emptyOutputFile(platform::Handle handle, const std::string& name) {
  platform::FileStatus held;
  if (!name.empty() && platform::status(handle, held) && held.identityKnown) {
    Descriptor own(platform::openFile(name, platform::Access::write));
    platform::FileStatus st;
    if (own.valid() && platform::status(own.get(), st) && st.identityKnown && st.identity == held.identity &&
        platform::truncate(own.get(), 0))
      return true;
  }
  return platform::truncate(handle, 0);
}

}  // namespace

// The exclusive lock of a file about to be emptied. It is held on a handle
// of its own, so that it outlives closeAllFiles and lasts as long as the
// table. A file this table holds locked already needs no new lock; one
// that another holds is refused with 75 before anything in it changes.
// Where the file system has no locks, the file is emptied without one.
void FileTable::lockForOutput(platform::Handle handle, const platform::FileStatus& st) {
  if (heldLock_.valid() && st.identityKnown && st.identity == heldLockIdentity_) return;
  switch (platform::lockExclusive(handle)) {
    case platform::LockOutcome::locked:
      break;
    case platform::LockOutcome::heldByAnother:
      raiseError(code::accessDenied, Reason{.systemError = platform::lockHeldError});
    case platform::LockOutcome::unsupported:
      return;
  }
  Descriptor kept(platform::duplicate(handle));
  if (!kept.valid()) {
    const int failure = errorCodeFor(platform::lastError());
    platform::unlock(handle);
    raiseError(failure);
  }
  heldLock_ = std::move(kept);
  heldLockIdentity_ = st.identity;
}

void FileTable::holdOutput(std::string_view name) {
  if (name.empty()) raiseError(code::badFileName);
  const std::string path(name);
  Descriptor fd(platform::openFile(path, platform::Access::write, {.create = true, .append = true}));
  if (!fd.valid()) raiseFailure(platform::lastError(), 0, name);
  platform::FileStatus st;
  if (!platform::status(fd.get(), st)) raiseFailure(platform::lastError(), 0, name);
  if (st.kind == platform::FileKind::folder)
    raiseError(code::accessDenied, Reason{.systemError = platform::folderError});
  if (st.kind == platform::FileKind::regular) platform::makeBlocking(fd.get());
  lockForOutput(fd.get(), st);
  heldOutput_ = std::move(fd);
  heldName_ = path;
  heldOutputIdentity_ = st.identity;
  heldOutputIdentityKnown_ = st.identityKnown;
  heldOutputRegular_ = st.kind == platform::FileKind::regular;
  heldOutputEmptied_ = false;
}

void FileTable::holdOutputDescriptor(platform::Handle handle) {
  Descriptor kept(platform::duplicate(handle));
  if (!kept.valid()) raiseFailure(platform::lastError(), 0);
  platform::FileStatus st;
  if (!platform::status(kept.get(), st)) raiseFailure(platform::lastError(), 0);
  heldOutput_ = std::move(kept);
  heldName_.clear();
  heldOutputIdentity_ = st.identity;
  heldOutputIdentityKnown_ = st.identityKnown;
  heldOutputRegular_ = false;  // whatever it is, what it held is not ours to empty
  heldOutputEmptied_ = true;
}

bool FileTable::isHeldOutput(int fileNumber) const {
  const FileSlot* slot = find(fileNumber);
  if (!heldOutput_.valid() || !heldOutputIdentityKnown_ || !slot || slot->handle == platform::noHandle) return false;
  platform::FileStatus st;
  return platform::status(slot->handle, st) && st.identityKnown && st.identity == heldOutputIdentity_ &&
         (st.kind == platform::FileKind::regular || st.kind == platform::FileKind::pipe);
}

bool FileTable::heldOutputInPlace() const {
  if (!heldOutput_.valid() || heldName_.empty()) return true;
  platform::FileStatus st;
  return platform::statusOf(heldName_, st) && st.identityKnown == heldOutputIdentityKnown_ &&
         st.identity == heldOutputIdentity_;
}

void FileTable::emptyHeldOutput() {
  if (!heldOutput_.valid() || heldOutputEmptied_) return;
  heldOutputEmptied_ = true;
  if (!heldOutputRegular_) return;
  platform::FileStatus st;
  if (!platform::status(heldOutput_.get(), st)) raiseFailure(platform::lastError(), 0);
  // An empty file has nothing to drop: it is left alone (a truncation can
  // make the file system write the new bytes back at their close, as if
  // they replaced old ones).
  if (st.size != 0 && !emptyOutputFile(heldOutput_.get(), heldName_)) raiseFailure(platform::lastError(), 0);
}

void FileTable::openHeldOutput(int fileNumber) {
  if (find(fileNumber)) raiseError(code::fileAlreadyOpen);
  if (!heldOutput_.valid()) raiseError(code::badFileMode);
  Descriptor fd(platform::duplicate(heldOutput_.get()));
  if (!fd.valid()) raiseFailure(platform::lastError(), fileNumber);
  FileSlot slot;
  slot.fileNumber = fileNumber;
  slot.mode = FileMode::append;
  slot.access = 1;
  slot.bufferSize = 1;
  slot.regularFile = heldOutputRegular_;
  slot.wholeBlocksOnly = true;
  if (heldOutputRegular_) {
    platform::FileStatus st;
    if (!platform::status(fd.get(), st)) raiseFailure(platform::lastError(), fileNumber);
    slot.transferred = slot.fileSize = slot.wholeLength = st.size;
  }
  slot.handle = fd.release();
  lastOutput_ = lastInput_ = nullptr;
  slots_.push_back(std::move(slot));
}

void FileTable::closeFile(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (!slot) return;
  std::optional<RaisedError> failure;
  bool stopped = false;
  try {
    if (slot->gathering) flushSlot(*slot);
  } catch (const RaisedError& raised) {
    failure = raised;
  } catch (const StopHeard&) {
    stopped = true;  // closed all the same, then passed on
  }
  const platform::Handle handle = slot->handle;
  slots_.erase(slots_.begin() + (slot - slots_.data()));
  lastOutput_ = lastInput_ = nullptr;
  if (stopped) {
    if (handle != platform::noHandle) platform::closeHandle(handle);
    throw StopHeard{};
  }
  if (handle != platform::noHandle && !platform::closeHandle(handle) && !failure) {
    const platform::SystemError closing = platform::lastError();
    failure = RaisedError{errorCodeFor(closing), static_cast<std::uint32_t>(__LINE__),
                          Reason{.systemError = closing, .file = fileNumber}};
  }
  if (failure) raiseError(failure->code, failure->reason, failure->location);
}

FileSlot* FileTable::find(int fileNumber) {
  for (FileSlot& slot : slots_)
    if (slot.fileNumber == fileNumber) return &slot;
  return nullptr;
}

const FileSlot* FileTable::find(int fileNumber) const {
  for (const FileSlot& slot : slots_)
    if (slot.fileNumber == fileNumber) return &slot;
  return nullptr;
}

void FileTable::openFile(int fileNumber, std::string_view name, std::string_view modeText, int recordLength) {
  openSlot(fileNumber, name, modeText, recordLength, false);
}

void FileTable::openSource(int fileNumber, std::string_view name) { openSlot(fileNumber, name, "I", 128, true); }

void FileTable::openSlot(int fileNumber, std::string_view name, std::string_view modeText, int recordLength,
                         bool source) {
  FileMode mode{};
  if (!modeFor(modeText, mode)) raiseError(code::badFileMode);
  if (name.empty()) raiseError(code::badFileName);

  FileSlot slot;
  slot.fileNumber = fileNumber;
  slot.mode = mode;
  slot.access = mode == FileMode::input ? 0 : (mode == FileMode::output || mode == FileMode::append) ? 1 : 2;

  Device device{};
  if (deviceFor(name, device)) {
    if (find(fileNumber)) raiseError(code::fileAlreadyOpen);
    // No printer or serial port is attached on this platform.
    if (device == Device::printer || device == Device::serial) raiseError(code::deviceFailure);
    if ((device == Device::keyboard || device == Device::screen) && console_ == nullptr)
      raiseError(code::deviceFailure);
    slot.device = device;
    slot.bufferSize = 1;
    lastOutput_ = lastInput_ = nullptr;
    slots_.push_back(std::move(slot));
    return;
  }

  slot.bufferSize = mode == FileMode::input ? inputBlock : mode == FileMode::record ? recordLength : 1;
  if (slot.bufferSize < 1 || slot.bufferSize > 32735) raiseError(code::invalidArgument);
  if (find(fileNumber)) raiseError(code::fileAlreadyOpen);

  // Any failure from here on closes the file again on its way out.
  Descriptor fd = openDiskFile(name, mode);
  platform::FileStatus st;
  if (!platform::status(fd.get(), st)) raiseFailure(platform::lastError(), fileNumber, name);
  const bool regular = st.kind == platform::FileKind::regular;
  if (st.kind == platform::FileKind::folder)
    raiseError(code::accessDenied, Reason{.systemError = platform::folderError,
                                          .file = fileNumber});  // a folder is no file to read or write
  // Ordinary files are read and written with blocking requests.
  if (regular) platform::makeBlocking(fd.get());
  if (mode == FileMode::output) {
    lockForOutput(fd.get(), st);
    // An empty file has nothing to drop: it is left alone (a truncation can
    // make the file system write the new bytes back at their close, as if
    // they replaced old ones).
    if (regular && st.size != 0 && !emptyOutputFile(fd.get(), std::string(name))) {
      raiseFailure(platform::lastError(), fileNumber, name);
    }
  }
  slot.handle = fd.get();
  slot.regularFile = regular;
  const std::uint64_t length = regular && mode != FileMode::output ? st.size : 0;

  if (mode == FileMode::append) {
    slot.transferred = slot.fileSize = length;
  } else if (mode == FileMode::binary || mode == FileMode::record) {
    slot.fileSize = length;
    slot.position = inputBlock;  // nothing read yet
  } else if (mode == FileMode::input) {
    slot.source = source;
    slot.beforeWaiting = &beforeWaiting_;
    beginReading(slot, st);  // the first block
  }
  lastOutput_ = lastInput_ = nullptr;
  slots_.push_back(std::move(slot));
  fd.release();  // the slot owns it now
}

FileSlot& FileTable::inputSlot(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (!slot || (slot->mode != FileMode::input && slot->mode != FileMode::record)) raiseError(code::badFileMode);
  if (slot->device != Device::disk && slot->device != Device::keyboard) raiseError(code::badFileMode);
  return *slot;
}

bool FileTable::atEndOfFile(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (!slot || slot->mode == FileMode::output || slot->mode == FileMode::append) raiseError(code::badFileMode);
  if (slot->device != Device::disk) {
    if (slot->device != Device::keyboard) raiseError(code::badFileMode);
    return false;  // the keyboard's end shows only when a read meets it
  }
  const bool end = endOfData(*slot);
  if (end && slot->gzip) raiseIfCompressedDataEndsHere(*slot);
  return end;
}

Text FileTable::readField(int fileNumber) { return readFieldFrom(inputSlot(fileNumber), console_); }

void FileTable::readFieldsFindingSlot(int fileNumber, Text* const* into, int count, int& read) {
  FileSlot* slot = find(fileNumber);
  if (slot && slot->mode == FileMode::input && slot->device == Device::disk) {  // what both calls accept
    lastInput_ = slot;  // taken without a search from now on (readFieldsUnlessAtEnd)
    readInputFields(*slot, console_, into, count, read);
    return;
  }
  for (; read < count && !atEndOfFile(fileNumber); ++read) readFieldInto(fileNumber, *into[read]);
}

void FileTable::readFieldInto(int fileNumber, Text& into) {
  ::tle::readFieldInto(inputSlot(fileNumber), console_, into);
}

void FileTable::closeAllFiles() {
  for (FileSlot& slot : slots_) {
    if (slot.gathering) {
      try {
        flushSlot(slot);
      } catch (const RaisedError&) {
        // Closing reports no failure; what could be written was written.
      } catch (const StopHeard&) {
        // Nor a stop heard while a write waited for room: it is dropped.
      }
    }
    if (slot.handle != platform::noHandle) platform::closeHandle(slot.handle);  // a failed close is not reported
  }
  slots_.clear();
  lastOutput_ = lastInput_ = nullptr;
}

}  // namespace tle
