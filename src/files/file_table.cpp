#include "files/file_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/terminal_restore.h"
#include "files/descriptor.h"
#include "files/errno_codes.h"
#include "files/field_reader.h"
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

// Files to write are opened without waiting, so that a pipe without a
// reader fails at once. A file to read is opened as any reader opens it: a
// named pipe waits for its writer, unless a signal asks the program to stop.
int openFor(const std::string& path, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY) flags |= O_NONBLOCK;
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR || terminal::stopRequested() != 0) return fd;
  }
}

// A disk file opened for `mode`: output creates it (it is emptied once it
// is locked, FileTable::lockForOutput), input needs it, append, binary and
// record create it when it is missing. Appending is O_APPEND: every write
// lands at the end of the file as it is then, also after another program
// cut it, and a file that may only grow (append-only) can be appended to.
Descriptor openDiskFile(std::string_view name, FileMode mode) {
  const std::string path(name);
  int fd = -1;
  switch (mode) {
    case FileMode::output:
      fd = openFor(path, O_WRONLY | O_CREAT);
      break;
    case FileMode::input:
      // "-" is standard input, as in every program that reads files.
      fd = name == standardInputName ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3) : openFor(path, O_RDONLY);
      break;
    case FileMode::append:
    case FileMode::binary:
    case FileMode::record: {
      int access = mode == FileMode::append ? O_WRONLY | O_APPEND : O_RDWR;
      fd = openFor(path, access);
      if (fd < 0 && errorCodeFor(errno, name) == code::fileNotFound) fd = openFor(path, access | O_CREAT);
      break;
    }
  }
  if (fd < 0) raiseErrno(errno, 0, name);
  return Descriptor(fd);
}

}  // namespace

FileTable::~FileTable() { closeAllFiles(); }

// The exclusive advisory lock (flock) of a file about to be emptied. It is
// held on a descriptor of its own, so that it outlives closeAllFiles and
// lasts as long as the table. A file this table holds locked already needs
// no new lock; one that another holds is refused with 75 before anything
// in it changes. Where the file system has no locks, the file is emptied
// without one.
void FileTable::lockForOutput(int fd, const struct stat& st) {
  if (heldLock_.valid() && st.st_dev == heldDevice_ && st.st_ino == heldInode_) return;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno == EWOULDBLOCK) raiseError(code::accessDenied, Reason{.errnoValue = EWOULDBLOCK});
    return;
  }
  Descriptor kept(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!kept.valid()) {
    int failure = errorCodeFor(errno);
    ::flock(fd, LOCK_UN);
    raiseError(failure);
  }
  heldLock_ = std::move(kept);
  heldDevice_ = st.st_dev;
  heldInode_ = st.st_ino;
}

void FileTable::holdOutput(std::string_view name) {
  if (name.empty()) raiseError(code::badFileName);
  const std::string path(name);
  Descriptor fd(openFor(path, O_WRONLY | O_APPEND | O_CREAT));
  if (!fd.valid()) raiseErrno(errno, 0, name);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) raiseErrno(errno, 0, name);
  if (S_ISDIR(st.st_mode)) raiseError(code::accessDenied, Reason{.errnoValue = EISDIR});
  if (S_ISREG(st.st_mode)) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  lockForOutput(fd.get(), st);
  heldOutput_ = std::move(fd);
  heldName_ = path;
  heldOutputDevice_ = st.st_dev;
  heldOutputInode_ = st.st_ino;
  heldOutputRegular_ = S_ISREG(st.st_mode);
  heldOutputEmptied_ = false;
}

void FileTable::holdOutputDescriptor(int fd) {
  Descriptor kept(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!kept.valid()) raiseErrno(errno, 0);
  struct stat st {};
  if (::fstat(kept.get(), &st) != 0) raiseErrno(errno, 0);
  heldOutput_ = std::move(kept);
  heldName_.clear();
  heldOutputDevice_ = st.st_dev;
  heldOutputInode_ = st.st_ino;
  heldOutputRegular_ = false;  // whatever it is, what it held is not ours to empty
  heldOutputEmptied_ = true;
}

bool FileTable::isHeldOutput(int fileNumber) const {
  const FileSlot* slot = find(fileNumber);
  if (!heldOutput_.valid() || !slot || slot->handle < 0) return false;
  struct stat st {};
  return ::fstat(slot->handle, &st) == 0 && st.st_dev == heldOutputDevice_ && st.st_ino == heldOutputInode_ &&
         (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

bool FileTable::heldOutputInPlace() const {
  if (!heldOutput_.valid() || heldName_.empty()) return true;
  struct stat st {};
  return ::stat(heldName_.c_str(), &st) == 0 && st.st_dev == heldOutputDevice_ && st.st_ino == heldOutputInode_;
}

void FileTable::emptyHeldOutput() {
  if (!heldOutput_.valid() || heldOutputEmptied_) return;
  heldOutputEmptied_ = true;
  if (!heldOutputRegular_) return;
  struct stat st {};
  if (::fstat(heldOutput_.get(), &st) != 0) raiseErrno(errno, 0);
  // An empty file has nothing to drop: it is left alone (a truncation can
  // make the file system write the new bytes back at their close, as if
  // they replaced old ones).
  if (st.st_size != 0 && ::ftruncate(heldOutput_.get(), 0) != 0) raiseErrno(errno, 0);
}

void FileTable::openHeldOutput(int fileNumber) {
  if (find(fileNumber)) raiseError(code::fileAlreadyOpen);
  if (!heldOutput_.valid()) raiseError(code::badFileMode);
  Descriptor fd(::fcntl(heldOutput_.get(), F_DUPFD_CLOEXEC, 3));
  if (!fd.valid()) raiseErrno(errno, fileNumber);
  FileSlot slot;
  slot.fileNumber = fileNumber;
  slot.mode = FileMode::append;
  slot.access = 1;
  slot.bufferSize = 1;
  slot.regularFile = heldOutputRegular_;
  slot.wholeBlocksOnly = true;
  if (heldOutputRegular_) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) raiseErrno(errno, fileNumber);
    slot.transferred = slot.fileSize = slot.wholeLength = static_cast<std::uint64_t>(st.st_size);
  }
  slot.handle = fd.release();
  lastOutput_ = lastInput_ = nullptr;
  slots_.push_back(std::move(slot));
}

void FileTable::closeFile(int fileNumber) {
  FileSlot* slot = find(fileNumber);
  if (!slot) return;
  std::optional<RaisedError> failure;
  try {
    if (slot->gathering) flushSlot(*slot);
  } catch (const RaisedError& raised) {
    failure = raised;
  }
  const int handle = slot->handle;
  slots_.erase(slots_.begin() + (slot - slots_.data()));
  lastOutput_ = lastInput_ = nullptr;
  if (handle >= 0 && ::close(handle) != 0 && errno != EINTR && !failure) {
    const int closing = errno;
    failure = RaisedError{errorCodeFor(closing), static_cast<std::uint32_t>(__LINE__),
                          Reason{.errnoValue = closing, .file = fileNumber}};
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
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) raiseErrno(errno, fileNumber, name);
  if (S_ISDIR(st.st_mode))
    raiseError(code::accessDenied,
               Reason{.errnoValue = EISDIR, .file = fileNumber});  // a folder is no file to read or write
  if (S_ISREG(st.st_mode)) {
    // Ordinary files are read and written with blocking requests.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  }
  if (mode == FileMode::output) {
    lockForOutput(fd.get(), st);
    // An empty file has nothing to drop: it is left alone (a truncation can
    // make the file system write the new bytes back at their close, as if
    // they replaced old ones).
    if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) {
      raiseErrno(errno, fileNumber, name);
    }
  }
  slot.handle = fd.get();
  slot.regularFile = S_ISREG(st.st_mode);
  const std::uint64_t length =
      S_ISREG(st.st_mode) && mode != FileMode::output ? static_cast<std::uint64_t>(st.st_size) : 0;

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
  return endOfData(*slot);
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
      }
    }
    if (slot.handle >= 0) ::close(slot.handle);  // a failed close is not reported
  }
  slots_.clear();
  lastOutput_ = lastInput_ = nullptr;
}

}  // namespace tle
