#include "console/keyboard.h"

#include "platform/input_wait.h"

namespace tle {

Key keyOfByte(unsigned char byte) {
  switch (byte) {
    case 10:
    case 13:
      return Key{Key::Kind::enter, 13};
    case 8:
    case 127:
      return Key{Key::Kind::backspace, byte};
    case 27:
      return Key{Key::Kind::escape, byte};
    case 4:
      return Key{Key::Kind::endOfInput, byte};
    default:
      if (byte >= 32 && byte <= 126) return Key{Key::Kind::character, byte};
      return Key{Key::Kind::other, byte};
  }
}

std::optional<Key> ByteKeyDecoder::decode(unsigned char byte) {
  bool afterCr = afterCr_;
  // Updated before the LF test, so only the first LF after a CR is swallowed: CR LF LF gives two
  // Enters.
  afterCr_ = byte == 13;
  if (byte == 10 && afterCr) return std::nullopt;  // the LF of a CR LF
  return keyOfByte(byte);
}

ScriptedKeyboard::ScriptedKeyboard(std::string bytes) {
  ByteKeyDecoder decoder;
  for (char byte : bytes)
    if (std::optional<Key> key = decoder.decode(static_cast<unsigned char>(byte))) keys_.push_back(*key);
}

ScriptedKeyboard::ScriptedKeyboard(std::vector<Key> keys) : keys_(std::move(keys)) {}

std::optional<Key> ScriptedKeyboard::nextKey() {
  if (next_ >= keys_.size()) return std::nullopt;
  return keys_[next_++];
}

std::optional<Key> StreamKeyboard::nextKey() {
  while (!ended_) {
    const platform::InputWait wait = platform::waitForInput(handle_, -1);
    if (wait == platform::InputWait::interrupted) continue;
    unsigned char byte = 0;
    const std::int64_t got =
        wait == platform::InputWait::stopped ? platform::readStopped : platform::readSome(handle_, &byte, 1);
    if (got == platform::readInterrupted) continue;
    if (got == platform::readStopped) {
      interrupted_ = ended_ = true;
      break;
    }
    if (got <= 0) {
      ended_ = true;
      break;
    }
    if (std::optional<Key> key = decoder_.decode(byte)) return key;
  }
  return std::nullopt;
}

}  // namespace tle
