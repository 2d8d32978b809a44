#include "console/terminal_keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "console/input_wait.h"
#include "console/terminal_restore.h"

namespace tle {

namespace {

constexpr unsigned char esc = 27;
// A sequence longer than this is not a key: it is dropped as one.
constexpr int longestSequence = 32;

const Key ignoredKey{Key::Kind::other, 0};

// After ESC [ : parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F,
// then one final byte 0x40..0x7E.
Key readControlSequence(TerminalBytes& bytes) {
  bool plain = true;  // no parameters and no intermediates
  for (int n = 0; n < longestSequence; ++n) {
    std::optional<unsigned char> byte = bytes.next(true);
    if (!byte) return ignoredKey;
    if (*byte >= 0x40 && *byte <= 0x7e) return plain && *byte == 'D' ? Key{Key::Kind::left, 0} : ignoredKey;
    if (*byte < 0x20 || *byte > 0x3f) return ignoredKey;  // not part of a sequence: dropped with it
    plain = false;
  }
  return ignoredKey;
}

}  // namespace

std::optional<Key> TerminalKeyReader::read(TerminalBytes& bytes) {
  std::optional<unsigned char> first = pending_;
  pending_.reset();
  if (!first) first = bytes.next(false);
  if (!first) return std::nullopt;
  unsigned char byte = *first;
  if (byte != esc) return keyOfByte(byte);
  std::optional<unsigned char> second = bytes.next(true);
  if (second && *second == '[') return readControlSequence(bytes);
  if (second && *second == 'O') {
    std::optional<unsigned char> third = bytes.next(true);
    return third && *third == 'D' ? Key{Key::Kind::left, 0} : ignoredKey;
  }
  // The Esc key; a byte that came right after it is the next key.
  pending_ = second;
  return Key{Key::Kind::escape, esc};
}

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) { terminal::enterRawMode(fd); }

TerminalKeyboard::~TerminalKeyboard() { release(); }

void TerminalKeyboard::release() { terminal::leaveRawMode(); }

std::optional<Key> TerminalKeyboard::nextKey() {
  if (ended_ || interrupted_) return std::nullopt;
  std::optional<Key> key = reader_.read(bytes_);
  if (!key) ended_ = true;
  return key;
}

std::optional<unsigned char> TerminalKeyboard::FdBytes::next(bool timed) {
  for (;;) {
    std::uint32_t resumes = terminal::resumeCount();
    if (resumes != resumesSeen_) {
      resumesSeen_ = resumes;
      timed_ = false;  // continuing put the terminal back into waiting reads
    }
    if (timed != timed_) {
      terminal::setTimedReads(timed);
      timed_ = timed;
    }
    InputWait wait = waitForInput(owner_.fd_, timed ? 100 : -1);
    if (wait == InputWait::stopped) {
      owner_.interrupted_ = true;
      return std::nullopt;
    }
    if (wait == InputWait::timedOut) return std::nullopt;  // nothing within the time
    unsigned char byte = 0;
    ssize_t got = wait == InputWait::ready ? ::read(owner_.fd_, &byte, 1) : -1;
    if (got == 1) return byte;
    if (got == 0 && timed) return std::nullopt;  // nothing within the time
    // Interrupted (a continue after a stop or a resize: draw again), or a
    // terminal left non-blocking that had no byte after all: wait again.
    if (wait == InputWait::interrupted || (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) {
      bool redraw = terminal::resumeCount() != resumesSeen_ || terminal::resizeCount() != resizesSeen_;
      resizesSeen_ = terminal::resizeCount();
      if (redraw && owner_.resumeHook_) owner_.resumeHook_();
      continue;
    }
    return std::nullopt;  // the end of the input, or the terminal is gone
  }
}

}  // namespace tle
