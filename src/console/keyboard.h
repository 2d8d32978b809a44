// Where keys come from: a raw terminal, a pipe, or a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tle {

struct Key {
  enum class Kind { character, backspace, left, escape, enter, other };
  Kind kind = Kind::other;
  unsigned char byte = 0;  // the character for Kind::character
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key; nothing when no key will ever come.
  virtual std::optional<Key> nextKey() = 0;
};

// Keys from bytes, read as a pipe delivers them: CR, LF and CR LF each end
// a line, Backspace (8) and DEL (127) erase, Esc (27) is the Esc key.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<Key> nextKey() override;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace tle
