// Where keys come from: a raw terminal (terminal_keyboard.h), a pipe or a
// file, or a script.
//
// A byte stream that is not a terminal is read as bytes, one key each:
//   'a'..'~' and ' '  -> character keys
//   CR, LF, CR LF     -> one Enter each time (the LF after a CR is dropped)
//   8 (BS), 127 (DEL) -> Backspace
//   27 (ESC)          -> Esc
//   4 (Ctrl-D)        -> the end of input, at an empty line
//   anything else     -> a key the line editor ignores
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace tle {

struct Key {
  enum class Kind { character, backspace, left, escape, enter, endOfInput, other };
  Kind kind = Kind::other;
  unsigned char byte = 0;  // the byte that made the key (0 for a function key)
  friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key; nothing when no key will ever come.
  virtual std::optional<Key> nextKey() = 0;
  // The program ends: give the device back as it was found. Idempotent.
  virtual void release() {}
  // True once the keys ended because a signal asked the program to stop
  // (platform/stop_requests.h), not because the input came to its end.
  virtual bool interrupted() const { return false; }
};

// The key of one byte on its own, in a stream and on a terminal alike:
// 32..126 a character, CR and LF Enter (its byte 13), BS and DEL
// Backspace, ESC Esc, Ctrl-D (4) the end of input, every other byte a key
// the line editor ignores.
Key keyOfByte(unsigned char byte);

// Turns the bytes of a stream into keys by the table above. It remembers
// one thing: whether the last byte was a CR, so that a CR LF is one Enter
// without waiting for the byte after a CR.
class ByteKeyDecoder {
 public:
  // The key of the byte, or nothing when the byte is the LF of a CR LF.
  std::optional<Key> decode(unsigned char byte);

 private:
  bool afterCr_ = false;
};

// Keys from a fixed script: bytes read as a pipe delivers them, or a list
// of keys as a terminal delivers them.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::string bytes);
  explicit ScriptedKeyboard(std::vector<Key> keys);
  std::optional<Key> nextKey() override;

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

// Keys from an open file that is not a terminal (a pipe, a file): read
// as bytes, waiting for each, also on a non-blocking one; the end of the
// data, a read failure or a request to stop ends the keys.
class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(platform::Handle handle) : handle_(handle) {}
  std::optional<Key> nextKey() override;
  bool interrupted() const override { return interrupted_; }

 private:
  platform::Handle handle_;
  bool ended_ = false;
  bool interrupted_ = false;
  ByteKeyDecoder decoder_;
};

}  // namespace tle
