// Typing a line key by key, and the fields of a typed line.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tle {
namespace {

// Keys are fed to a LineEditor one by one; it stores the line and echoes it on a Screen, and the
// tests check both together. The helpers build key lists that are joined with +, and Typing holds
// the screen, the editor and whether Enter has come. The last test needs no editor: it takes
// fields from finished lines through a position that moves on with each call.
Key character(char c) { return {Key::Kind::character, static_cast<unsigned char>(c)}; }
const Key backspace{Key::Kind::backspace, 8};
const Key left{Key::Kind::left, 0};
const Key escape{Key::Kind::escape, 27};
const Key enter{Key::Kind::enter, 13};

std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(character(c));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Typing {
  Screen screen;
  LineEditor editor;
  bool ended = false;
  explicit Typing(int column = 1) {
    // The cursor is placed before start(), as a prompt would leave it; the echo begins at this
    // place.
    screen.state().cursorRow = 5;
    screen.state().cursorColumn = column;
    editor.start();
  }
  void feed(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      // A failed ASSERT returns from this function only, so the calling test goes on.
      ASSERT_FALSE(ended) << "a key after Enter";
      ended = editor.feed(key, screen);
    }
  }
};

TEST(LineEditor, KeyRules) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string line;
    std::string row5;  // the start of row 5 afterwards
    int column;        // the cursor afterwards
  };
  // Blanks at the end of row5 prove that erased cells were blanked, not just stepped over. The
  // kind of a key decides, not its code: 127 as an "other" key erases nothing.
  const Case cases[] = {
      {"ab, Backspace, c", typed("ab") + std::vector{backspace} + typed("c"), "ac", "ac  ", 3},
      {"Left erases like Backspace", typed("abc") + std::vector{left, left}, "a", "a   ", 2},
      {"Backspace on an empty line", std::vector{backspace, left} + typed("x"), "x", "x   ", 2},
      {"Esc erases the whole line", typed("xyz") + std::vector{escape}, "", "    ", 1},
      {"Esc on an empty line", std::vector{escape} + typed("q"), "q", "q   ", 2},
      {"other keys ignored",
       std::vector{Key{Key::Kind::other, 9}, Key{Key::Kind::other, 200}, Key{Key::Kind::other, 0},
                   Key{Key::Kind::other, 127}} +
           typed("k"),
       "k", "k   ", 2},
      {"character keys outside 32..126 ignored",
       std::vector{Key{Key::Kind::character, 7}, Key{Key::Kind::character, 200}} + typed("m"), "m", "m   ", 2},
      {"blanks and punctuation are characters", typed(" a,\"b\" ~"), " a,\"b\" ~", " a,\"b\" ~", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Typing t;
    t.feed(c.keys);
    EXPECT_FALSE(t.ended);
    EXPECT_EQ(t.editor.line(), c.line);
    EXPECT_EQ(t.screen.rowText(5).substr(0, c.row5.size()), c.row5);
    EXPECT_EQ(t.screen.state().cursorColumn, c.column);
  }
}

TEST(LineEditor, EnterEndsTheLineAndIsNeitherStoredNorEchoed) {
  Typing t;
  t.feed(typed("ab") + std::vector{enter});
  EXPECT_TRUE(t.ended);
  EXPECT_EQ(t.editor.line(), "ab");
  // Enter leaves the cursor behind the text; going to the next row is left to the caller.
  EXPECT_EQ(t.screen.state().cursorRow, 5);
  EXPECT_EQ(t.screen.state().cursorColumn, 3);
}

TEST(LineEditor, ThreeHundredCharactersKeepTheFirst255) {
  std::string text;
  // Changing letters show which characters were kept, which a single repeated letter would not.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  Typing t;
  t.feed(typed(text));
  EXPECT_EQ(t.editor.line(), text.substr(0, 255));
  // The echo wrapped over rows 5, 6, 7 and 8; nothing was echoed past 255.
  std::string shown = t.screen.rowText(5) + t.screen.rowText(6) + t.screen.rowText(7) + t.screen.rowText(8);
  EXPECT_EQ(shown.substr(0, 255), text.substr(0, 255));
  EXPECT_EQ(shown.substr(255), std::string(320 - 255, ' '));
  EXPECT_EQ(t.screen.state().cursorRow, 8);
  // 255 characters fill three rows of 80 and 15 columns of row 8, so the cursor is at column 16.
  EXPECT_EQ(t.screen.state().cursorColumn, 256 - 240);
  // Backspace still works at the limit, and then one more fits.
  t.feed(std::vector{backspace} + typed("!!"));
  // Backspace leaves 254 characters; the first "!" is number 255 and the second is dropped.
  EXPECT_EQ(t.editor.line(), text.substr(0, 254) + "!");
}

TEST(LineEditor, ErasingAcrossTheRightEdge) {
  // The echo wrapped to column 1 of row 6; erasing goes back over the edge.
  Typing t(71);
  // From column 71 the ten digits fill the row to column 80, and "A" lands in column 1 of row 6.
  t.feed(typed("0123456789") + typed("A"));
  EXPECT_EQ(t.screen.cell(6, 1).character, 'A');
  EXPECT_EQ(t.screen.state().cursorRow, 6);
  EXPECT_EQ(t.screen.state().cursorColumn, 2);
  t.feed(std::vector{backspace});
  EXPECT_EQ(t.screen.cell(6, 1).character, ' ');
  EXPECT_EQ(t.screen.state().cursorColumn, 1);
  t.feed(std::vector{backspace});  // the '9' in column 80 of row 5
  EXPECT_EQ(t.screen.cell(5, 80).character, ' ');
  EXPECT_EQ(t.screen.state().cursorRow, 5);
  EXPECT_EQ(t.screen.state().cursorColumn, 80);
  t.feed(typed("Z"));
  EXPECT_EQ(t.screen.cell(5, 80).character, 'Z');
  EXPECT_EQ(t.editor.line(), "012345678Z");
  t.feed(std::vector{escape});
  EXPECT_EQ(t.screen.rowText(5).substr(70), std::string(10, ' '));
  EXPECT_EQ(t.screen.state().cursorRow, 5);
  // Esc takes back all ten characters and returns to the column where typing began, not to column
  // 1.
  EXPECT_EQ(t.screen.state().cursorColumn, 71);
}

TEST(LineEditor, EchoTakesTheCurrentColours) {
  Typing t;
  t.screen.setColours(std::nullopt, 4, std::nullopt);
  t.feed(typed("r"));
  // std::nullopt leaves a colour as it was, so the 7 stays and only the 4 is new.
  EXPECT_EQ(t.screen.cell(5, 1), (Cell{'r', 7, 4, false}));
}

TEST(LineEditor, StartEmptiesTheLine) {
  Typing t;
  t.feed(typed("old"));
  t.editor.start();
  t.feed(typed("n"));
  EXPECT_EQ(t.editor.line(), "n");
}

TEST(LineField, Fields) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;  // taken one after the other
  };
  const Case cases[] = {
      {"  sat.txt", {"sat.txt", ""}},
      {"sat.txt  ", {"sat.txt  ", ""}},
      {"A,B", {"A", "B", ""}},
      {"\"A,B\"", {"A,B", ""}},
      {"\"A,B\" , C", {"A,B", "C", ""}},
      {"\"A\"B", {"A", "B"}},
      {"\"abc", {"abc", ""}},
      {"\"\"", {"", ""}},
      {"", {""}},
      {"   ", {""}},
      {"\t\n x", {"x"}},
      {"a b ,c", {"a b ", "c"}},
      {",x", {"", "x", ""}},
      {"y,x", {"y", "x"}},
      {" y", {"y"}},
      {"y ", {"y "}},
      {"a\"b", {"a\"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    // The position carries over from one call to the next. In "A,B" the first call stops past the
    // comma, the second gives "B", and a call at the end gives an empty field. A closing quote
    // also ends a field, so "A"B in a line gives A and then B without a comma, while a quote
    // inside an unquoted field is an ordinary character.
    std::size_t next = 0;
    for (const std::string& field : c.fields) EXPECT_EQ(takeLineField(c.line, next), field);
  }
}

}  // namespace
}  // namespace tle
