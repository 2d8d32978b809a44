#include "console/terminal_keyboard.h"

#include "platform/console_device.h"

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

TerminalKeyboard::TerminalKeyboard(platform::Handle handle) : handle_(handle) { platform::enterRawMode(handle); }

TerminalKeyboard::~TerminalKeyboard() { release(); }

void TerminalKeyboard::release() { platform::leaveRawMode(); }

std::optional<Key> TerminalKeyboard::nextKey() {
  if (ended_ || interrupted_) return std::nullopt;
  std::optional<Key> key = reader_.read(bytes_);
  if (!key) ended_ = true;
  return key;
}

std::optional<unsigned char> TerminalKeyboard::FdBytes::next(bool timed) {
  for (;;) {
    resumesSeen_ = platform::resumeCount();
    unsigned char byte = 0;
    switch (platform::readConsoleByte(owner_.handle_, timed, byte)) {
      case platform::ByteWait::byte:
        return byte;
      case platform::ByteWait::timedOut:
        return std::nullopt;  // nothing within the time
      case platform::ByteWait::stopped:
        owner_.interrupted_ = true;
        return std::nullopt;
      case platform::ByteWait::ended:
        return std::nullopt;  // the end of the input, or the terminal is gone
      case platform::ByteWait::interrupted: {
        // A continue after a suspend or a resize: draw again, then wait again.
        const bool redraw = platform::resumeCount() != resumesSeen_ || platform::resizeCount() != resizesSeen_;
        resizesSeen_ = platform::resizeCount();
        if (redraw && owner_.resumeHook_) owner_.resumeHook_();
        break;
      }
    }
  }
}

}  // namespace tle
