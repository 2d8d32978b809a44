// Keys from bytes: a pipe, a file, a script.
#include "console/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tle {
namespace {

// Bytes go in and a list of keys comes out: allKeys calls nextKey until it gives no key, and the
// tests compare the list with the one expected. The same rules are checked for bytes held in
// memory and for bytes read from a pipe.
std::vector<Key> allKeys(Keyboard& keyboard) {
  std::vector<Key> keys;
  while (std::optional<Key> key = keyboard.nextKey()) keys.push_back(*key);
  return keys;
}

const Key enter{Key::Kind::enter, 13};
Key ch(char c) { return {Key::Kind::character, static_cast<unsigned char>(c)}; }

TEST(ByteKeys, LineEndsBackspaceEscAndOthers) {
  // "\r\r\n\n" makes three Enters: CR, CR LF, LF. The zero byte is added as a counted string
  // because a literal would end at it.
  const std::string bytes = std::string("a\r\nb\rc\nd\r\r\n\n") + "\x08\x7f\x1b" + "\x09\xc8" + std::string(1, '\0');
  ScriptedKeyboard keyboard(bytes);
  const std::vector<Key> expected = {
      ch('a'),
      enter,
      ch('b'),
      enter,
      ch('c'),
      enter,
      ch('d'),
      enter,
      enter,
      enter,
      {Key::Kind::backspace, 8},
      {Key::Kind::backspace, 127},
      {Key::Kind::escape, 27},
      {Key::Kind::other, 9},
      {Key::Kind::other, 200},
      {Key::Kind::other, 0},
  };
  EXPECT_EQ(allKeys(keyboard), expected);
  EXPECT_FALSE(keyboard.nextKey());  // stays at its end
}

TEST(ByteKeys, StreamKeyboardReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes = "sat.txt\r\nn\n";
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  StreamKeyboard keyboard(fds[0]);
  // This loop ends only because the pipe's write end is closed; otherwise the read would wait.
  std::vector<Key> keys = allKeys(keyboard);
  ::close(fds[0]);
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys[6], ch('t'));
  EXPECT_EQ(keys[7], enter);
  EXPECT_EQ(keys[8], ch('n'));
  EXPECT_EQ(keys[9], enter);
  EXPECT_FALSE(keyboard.nextKey());
}

}  // namespace
}  // namespace tle
