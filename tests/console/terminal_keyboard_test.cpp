// Keys from the bytes of a terminal, with a lone Esc told apart from the
// sequences of the arrow and function keys.
#include "console/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/line_editor.h"
#include "console/screen.h"

namespace tle {
namespace {

// Bytes with pauses: '|' stands for a pause longer than the timed read.
class ScriptedBytes : public TerminalBytes {
 public:
  explicit ScriptedBytes(std::string script) : script_(std::move(script)) {}
  std::optional<unsigned char> next(bool timed) override {
    while (next_ < script_.size() && script_[next_] == '|') {
      ++next_;
      if (timed) return std::nullopt;
    }
    if (next_ >= script_.size()) return std::nullopt;
    return static_cast<unsigned char>(script_[next_++]);
  }

 private:
  std::string script_;
  std::size_t next_ = 0;
};

using Kind = Key::Kind;

std::vector<Kind> kinds(const std::string& script) {
  ScriptedBytes bytes(script);
  TerminalKeyReader reader;
  std::vector<Kind> result;
  while (std::optional<Key> key = reader.read(bytes)) result.push_back(key->kind);
  return result;
}

TEST(TerminalKeys, BytesAndSequences) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<Kind> keys;
  };
  const Case cases[] = {
      {"characters", "a Z~", {Kind::character, Kind::character, Kind::character, Kind::character}},
      {"Enter as CR or LF", "\r\n", {Kind::enter, Kind::enter}},
      {"Backspace as DEL or BS", "\x7f\x08", {Kind::backspace, Kind::backspace}},
      {"lone Esc", "\x1b|a", {Kind::escape, Kind::character}},
      {"Esc at the end of the input", "\x1b", {Kind::escape}},
      {"Left arrow", "\x1b[Da", {Kind::left, Kind::character}},
      {"Left arrow in application mode", "\x1bOD", {Kind::left}},
      {"other arrows", "\x1b[A\x1b[B\x1b[C\x1bOA", {Kind::other, Kind::other, Kind::other, Kind::other}},
      {"Ctrl-Left is not Left", "\x1b[1;5D", {Kind::other}},
      {"Delete, Home, F5", "\x1b[3~\x1b[H\x1b[15~", {Kind::other, Kind::other, Kind::other}},
      {"F1", "\x1bOP", {Kind::other}},
      // Esc is always the Esc key: what follows it at once is typed as usual.
      {"Esc then a key at once", "\x1bx", {Kind::escape, Kind::character}},
      {"Esc then abc at once",
       "\x1b"
       "abc",
       {Kind::escape, Kind::character, Kind::character, Kind::character}},
      {"Esc then Enter", "\x1b\r", {Kind::escape, Kind::enter}},
      {"Esc then Backspace", "\x1b\x7f", {Kind::escape, Kind::backspace}},
      {"Esc Esc", "\x1b\x1b|", {Kind::escape, Kind::escape}},
      {"Esc Esc then a sequence", "\x1b\x1b[D", {Kind::escape, Kind::left}},
      {"a cut sequence", "\x1b[|x", {Kind::other, Kind::character}},
      {"UTF-8 character", "\xc3\xa9", {Kind::other, Kind::other}},
      {"control bytes", std::string("\x01\x09\x00", 3), {Kind::other, Kind::other, Kind::other}},
      {"pauses between keys do not matter", "a|||b", {Kind::character, Kind::character}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds(c.script), c.keys);
  }
}

TEST(TerminalKeys, CharacterAndEnterBytes) {
  ScriptedBytes bytes("q\n");
  TerminalKeyReader reader;
  EXPECT_EQ(reader.read(bytes), (Key{Kind::character, 'q'}));
  EXPECT_EQ(reader.read(bytes), (Key{Kind::enter, 13}));
  EXPECT_EQ(reader.read(bytes), std::nullopt);
}

// The typed line when the terminal's bytes reach the line editor.
std::string typedLine(const std::string& script) {
  ScriptedBytes bytes(script);
  TerminalKeyReader reader;
  LineEditor editor;
  Screen screen;
  editor.start();
  while (std::optional<Key> key = reader.read(bytes))
    if (editor.feed(*key, screen)) break;
  return std::string(editor.line());
}

TEST(TerminalKeys, TypedLines) {
  struct Case {
    const char* name;
    std::string script;
    std::string line;
  };
  const Case cases[] = {
      {"Esc then abc at once",
       "xyz\x1b"
       "abc\r",
       "abc"},
      {"a lone Esc erases", "xyz\x1b|abc\r", "abc"},
      {"Esc on its own at the end of a line", "xyz\x1b|\r", ""},
      {"Esc Esc then a key", "xy\x1b\x1bq\r", "q"},
      {"arrows do nothing but Left", "ab\x1b[A\x1b[B\x1b[C\x1bOAc\r", "abc"},
      {"Left erases one byte", "ab\x1b[Dc\r", "ac"},
      {"a sequence's bytes are not typed", "a\x1b[15~b\x1b[1;5Cc\r", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typedLine(c.script), c.line);
  }
}

// A byte on its own is the same key from a terminal as from a pipe, so a
// dialogue typed by hand and one piped in give the same lines.
TEST(TerminalKeys, ALoneByteIsTheKeyAPipeGivesForIt) {
  struct OneByte : TerminalBytes {  // the byte, then nothing ('|' included)
    std::optional<unsigned char> byte;
    std::optional<unsigned char> next(bool) override { return std::exchange(byte, std::nullopt); }
  };
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    OneByte bytes;
    bytes.byte = byte;
    ByteKeyDecoder pipe;
    EXPECT_EQ(TerminalKeyReader().read(bytes), pipe.decode(byte)) << value;
  }
}

}  // namespace
}  // namespace tle
