// The string primitives against their edge cases, on an element line cut
// short (32 bytes) and on a field variable.
#include "textnum/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/raised_code.h"
#include "trap/error_trap.h"

namespace tle {
namespace {

// Positions are counted from 1: the number 25544 is at 3 to 7 and the decimal field at 19 to 32.
// The string occupies 32 + 8 bytes of the store as long as it lives, so the tests below compare
// StringStore::used() with a value taken at their start, not with zero.
const Text line = "1 25544U 98067A   05123.12345678";

using testing::raisedCode;

TEST(TextTest, TheSampleLineHas32Bytes) { EXPECT_EQ(textLength(line), 32); }

// The call is kept as text for the failure message, beside the lambda that makes it; the two have
// to be changed together. A plain function pointer is enough because the lambdas capture nothing.
struct CutCase {
  const char* call;
  Text (*cut)(const Text&);
  const char* expected;
};

// Asking for more than there is gives what there is: slice(s, 30, 10) finds just bytes 30 to 32,
// "678". A start past the end gives an empty text, not an error. The last row has 1 + 32767, which
// would overflow a 16-bit sum, and must still clip.
TEST(TextTest, CutsAreClippedAtTheEnd) {
  const std::vector<CutCase> cases = {
      {"leftChars(s, 2)", [](const Text& s) { return leftChars(s, 2); }, "1 "},
      {"leftChars(s, 0)", [](const Text& s) { return leftChars(s, 0); }, ""},
      {"leftChars(s, 40)", [](const Text& s) { return leftChars(s, 40); }, "1 25544U 98067A   05123.12345678"},
      {"leftChars(s, 32)", [](const Text& s) { return leftChars(s, 32); }, "1 25544U 98067A   05123.12345678"},
      {"rightChars(s, 1)", [](const Text& s) { return rightChars(s, 1); }, "8"},
      {"rightChars(s, 0)", [](const Text& s) { return rightChars(s, 0); }, ""},
      {"rightChars(s, 40)", [](const Text& s) { return rightChars(s, 40); }, "1 25544U 98067A   05123.12345678"},
      {"slice(s, 3, 5)", [](const Text& s) { return slice(s, 3, 5); }, "25544"},
      {"slice(s, 19, 14)", [](const Text& s) { return slice(s, 19, 14); }, "05123.12345678"},
      {"slice(s, 30, 10)", [](const Text& s) { return slice(s, 30, 10); }, "678"},
      {"slice(s, 32, 1)", [](const Text& s) { return slice(s, 32, 1); }, "8"},
      {"slice(s, 33, 1)", [](const Text& s) { return slice(s, 33, 1); }, ""},
      {"slice(s, 50, 1)", [](const Text& s) { return slice(s, 50, 1); }, ""},
      {"slice(s, 1, 0)", [](const Text& s) { return slice(s, 1, 0); }, ""},
      {"slice(s, 1, 32767)", [](const Text& s) { return slice(s, 1, 32767); }, "1 25544U 98067A   05123.12345678"},
  };
  for (const CutCase& c : cases) {
    Text result = c.cut(line);
    EXPECT_EQ(result.str(), c.expected) << c.call;
    EXPECT_EQ(textLength(result), static_cast<int>(std::string(c.expected).size())) << c.call;
  }
  EXPECT_EQ(line.str(), "1 25544U 98067A   05123.12345678") << "operands are never changed";
}

// Too small is an error where too large is not: position 0 raises, while position 33 of a 32-byte
// text merely gives "". A count of 0 is allowed, a negative one isn't.
TEST(TextTest, NegativeCountsAndPositionsBelowOneRaiseFive) {
  EXPECT_EQ(raisedCode([] { slice(line, 0, 1); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([] { slice(line, 1, -1); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([] { slice(line, 0, -1); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([] { leftChars(line, -1); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([] { rightChars(line, -1); }), code::invalidArgument);
}

TEST(TextTest, ConcatJoinsAndRefusesMoreThan32767Bytes) {
  EXPECT_EQ(concat("1", "05 23.1234567").str(), "105 23.1234567");
  EXPECT_EQ(concat("", "").str(), "");
  EXPECT_EQ(concat("", "ab").str(), "ab");
  EXPECT_EQ(concat("ab", "").str(), "ab");

  const long before = StringStore::used();
  {
    Text a(std::string(20000, 'a'));
    Text b(std::string(20000, 'b'));
    // 40000 bytes break the length limit, and a result of that size would not fit the store beside
    // its operands either. Getting stringTooLong and not noStringRoom shows that the length is
    // checked first.
    EXPECT_EQ(raisedCode([&] { concat(a, b); }), code::stringTooLong);
    EXPECT_EQ(a.length(), 20000);
    EXPECT_EQ(b.length(), 20000);
  }
  {
    // One byte over the limit is refused before the store is asked; a long
    // join within it is made (both operands and the result fit the store).
    Text a(std::string(20000, 'a'));
    // 20000 + 12768 is 32768, one more than the limit. With the operands taking 20008 + 12776
    // bytes, a result of this size would also overfill the store of 65536, so the code again shows
    // which check comes first.
    Text c(std::string(12768, 'c'));
    EXPECT_EQ(raisedCode([&] { concat(a, c); }), code::stringTooLong);
  }
  {
    // Each operand takes 16008 bytes and the result 32008, together 64024 of the 65536.
    Text a(std::string(16000, 'a'));
    Text c(std::string(16000, 'c'));
    Text joined = concat(a, c);
    EXPECT_EQ(joined.length(), 32000);
    // The seam is checked on both sides: byte 16000 is the last of a, byte 16001 the first of c.
    EXPECT_EQ(joined.at(16000), 'a');
    EXPECT_EQ(joined.at(16001), 'c');
  }
  // The refused joins have left nothing behind, and leaving the blocks gave back the rest.
  EXPECT_EQ(StringStore::used(), before);
}

// A trailing blank counts, so "1" comes before "1 ". The byte E9 must be compared as 233; as a
// signed char it would be negative and come before "z".
TEST(TextTest, CompareTextOrdersUnsignedBytesAndShorterPrefixFirst) {
  EXPECT_EQ(compareText("1 ", "1 "), std::strong_ordering::equal);
  EXPECT_EQ(compareText("1", "1 "), std::strong_ordering::less);
  EXPECT_EQ(compareText("1 ", "1"), std::strong_ordering::greater);
  EXPECT_EQ(compareText("Y", "y"), std::strong_ordering::less);
  EXPECT_EQ(compareText("Z", "a"), std::strong_ordering::less);
  EXPECT_EQ(compareText("", ""), std::strong_ordering::equal);
  EXPECT_EQ(compareText("", "a"), std::strong_ordering::less);
  // Bytes above 127 are greater than any below it.
  EXPECT_EQ(compareText(Text(std::string_view("\xE9", 1)), "z"), std::strong_ordering::greater);
  // A NUL byte is an ordinary byte, not an end.
  EXPECT_EQ(compareText(Text(std::string_view("a\0b", 3)), Text(std::string_view("a\0c", 3))),
            std::strong_ordering::less);
}

TEST(TextTest, TextLength) {
  EXPECT_EQ(textLength(""), 0);
  EXPECT_EQ(textLength(line), 32);
  EXPECT_EQ(textLength(Text(std::string(32767, 'x'))), 32767);
}

// p and n are the position and count given to overwriteSlice. The text written over is the same
// 14-byte one in each row.
struct OverwriteCase {
  int p;
  int n;
  const char* replacement;
  const char* expected;
};

// The number of bytes written is the least of n, the length of the replacement and what is left
// from p to the end. At 13 with "ABCDE" that is min(5, 5, 2) = 2, so "AB" replaces "67". A
// position past the end, an empty replacement or a count of 0 writes nothing.
TEST(TextTest, OverwriteSliceNeverChangesTheLength) {
  const std::vector<OverwriteCase> cases = {
      {4, 1, "0", "105023.1234567"},      {13, 5, "ABCDE", "105 23.12345AB"},
      {14, 5, "XY", "105 23.123456X"},    {14, 1, "X", "105 23.123456X"},
      {15, 1, "0", "105 23.1234567"},     {40, 1, "0", "105 23.1234567"},
      {2, 1, "", "105 23.1234567"},       {2, 0, "0", "105 23.1234567"},
      {1, 3, "ABCDEF", "ABC 23.1234567"}, {1, 100, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMN"},
  };
  for (const OverwriteCase& c : cases) {
    Text v = "105 23.1234567";
    overwriteSlice(v, c.p, c.n, c.replacement);
    EXPECT_EQ(v.str(), c.expected) << "overwriteSlice(v, " << c.p << ", " << c.n << ", \"" << c.replacement << "\")";
    EXPECT_EQ(v.length(), 14);
  }
}

TEST(TextTest, OverwriteSliceChecksCountAndPositionFirst) {
  Text v = "105 23.1234567";
  EXPECT_EQ(raisedCode([&] { overwriteSlice(v, 0, 1, "0"); }), code::invalidArgument);
  EXPECT_EQ(raisedCode([&] { overwriteSlice(v, 2, -1, "0"); }), code::invalidArgument);
  // Position 40 alone would write nothing and raise nothing, so the negative count has to be
  // checked before the position is compared with the length.
  EXPECT_EQ(raisedCode([&] { overwriteSlice(v, 40, -1, "0"); }), code::invalidArgument);
  EXPECT_EQ(v.str(), "105 23.1234567");
}

// Source and target overlap: "abcd" goes to positions 3 to 6. Copying byte by byte from the front
// would read back its own output and give "ababab".
TEST(TextTest, OverwriteSliceWithItselfAsReplacement) {
  Text v = "abcdef";
  overwriteSlice(v, 3, 10, v);
  EXPECT_EQ(v.str(), "ababcd");
}

TEST(TextTest, AssignTextTakesTemporariesAndCopiesVariables) {
  const long before = StringStore::used();
  {
    Text v = "old";
    Text w = "value";
    // A named text is copied, so w keeps its value and its own room in the store.
    assignText(v, w);
    EXPECT_EQ(v.str(), "value");
    EXPECT_EQ(w.str(), "value");
    assignText(v, slice(line, 3, 5));
    EXPECT_EQ(v.str(), "25544");
    // Two strings of 5 bytes are alive, v and w, at 13 bytes each. The old value of v has been
    // given back, and the slice holds no second share.
    EXPECT_EQ(StringStore::used() - before, (5 + 8) + (5 + 8));
    assignText(v, "");
    EXPECT_EQ(v.str(), "");
    EXPECT_EQ(StringStore::used() - before, 5 + 8);
  }
  EXPECT_EQ(StringStore::used(), before);
}

// Each string that isn't empty costs its length plus 8, so "x" takes 9 bytes and the longest
// string 32775. The empty string takes nothing, which is why it can still be made when the store
// is full.
TEST(TextTest, StoreChargesLengthPlusEightAndRaises14WhenFull) {
  const long before = StringStore::used();
  {
    Text empty = "";
    EXPECT_EQ(StringStore::used(), before);
    Text one = "x";
    EXPECT_EQ(StringStore::used(), before + 9);
    Text big(std::string(32767, 'a'));
    EXPECT_EQ(StringStore::used(), before + 9 + 32775);
    // A second string of the largest length would pass 65536 bytes.
    EXPECT_EQ(raisedCode([] { Text(std::string(32767, 'b')); }), code::noStringRoom);
    // Joined, these would have 65534 bytes, so the length limit answers before the store does.
    EXPECT_EQ(raisedCode([&] { concat(big, big); }), code::stringTooLong);
    // A cut of the full length still needs room of its own beside big, another 32775 bytes, and
    // fails for want of it.
    EXPECT_EQ(raisedCode([&] { leftChars(big, 32767); }), code::noStringRoom);
    EXPECT_EQ(StringStore::used(), before + 9 + 32775);
    // What is left can still be used to the last byte.
    const long room = StringStore::capacity - StringStore::used();
    // The 8 bytes of overhead are taken off so that the charge is exactly room. After 9 + 32775
    // bytes at most 32752 remain, so the length stays under the limit of 32767.
    Text rest(std::string(static_cast<std::size_t>(room - 8), 'r'));
    EXPECT_EQ(StringStore::used(), StringStore::capacity);
    EXPECT_EQ(raisedCode([] { Text("y"); }), code::noStringRoom);
    Text stillEmpty = leftChars(big, 0);  // the empty string costs nothing
    EXPECT_TRUE(stillEmpty.empty());
  }
  EXPECT_EQ(StringStore::used(), before);
}

// replaceWith against making the new string and moving it in: the same
// text, the same store, and 14 with nothing changed when the new string
// finds no room beside the old one.
TEST(TextTest, ReplacingInPlaceCountsAsANewStringMovedIn) {
  const std::string heapLong(300, 'h');
  struct Row {
    std::string old;
    std::string bytes;
  };
  for (const Row& r : {Row{"", "x"}, Row{"old line", ""}, Row{"", ""}, Row{"short", std::string(255, 'i')},
                       Row{"short", heapLong}, Row{heapLong, "short"}, Row{heapLong, heapLong + "!"}}) {
    const long before = StringStore::used();
    {
      // Both texts start alike and go different ways to the same value: one is assigned a new
      // string, the other is replaced in place. The store is read between the two, so the
      // difference below belongs to replaceWith alone.
      Text moved(r.old);
      Text replaced(r.old);
      moved = Text(r.bytes);
      const long afterMove = StringStore::used();
      replaced.replaceWith(r.bytes);
      EXPECT_EQ(replaced.str(), r.bytes);
      auto cost = [](const std::string& s) { return s.empty() ? 0L : static_cast<long>(s.size()) + 8; };
      // From "short" to 255 bytes the store must grow by 263 - 13 = 250; from "old line" to
      // nothing it must shrink by 16.
      EXPECT_EQ(StringStore::used() - afterMove, cost(r.bytes) - cost(r.old)) << r.old << " -> " << r.bytes;
    }
    EXPECT_EQ(StringStore::used(), before);
  }
  {
    Text v = "abcdefgh";
    // The new bytes lie inside the string being replaced, so they must not be freed or overwritten
    // before they are copied.
    v.replaceWith(v.view().substr(2, 4));  // bytes of its own
    EXPECT_EQ(v.str(), "cdef");
  }
  const long before = StringStore::used();
  {
    Text old(std::string(100, 'o'));
    Text fill(std::string(32767, 'f'));
    const long room = StringStore::capacity - StringStore::used();
    // Its length leaves out the 8 bytes of its own overhead and the 50 that are to stay free.
    Text rest(std::string(static_cast<std::size_t>(room - 8 - 50), 'r'));
    // 50 bytes are left: a string of 42 fits beside the old one, one of 43
    // would fit only once the old one had gone.
    EXPECT_EQ(raisedCode([&] { old.replaceWith(std::string(43, 'n')); }), code::noStringRoom);
    // Here it is the temporary that finds no room, so the assignment never starts; replaceWith has
    // to fail under the same condition, although it could reuse the old room.
    EXPECT_EQ(raisedCode([&] { old = Text(std::string(43, 'n')); }), code::noStringRoom);
    EXPECT_EQ(old.str(), std::string(100, 'o'));
    EXPECT_EQ(StringStore::used(), StringStore::capacity - 50);
    // 42 + 8 uses up the 50 free bytes exactly. Once the old string's 108 bytes are given back,
    // 108 are free, which is what the last count says: the two overheads of 8 cancel out.
    old.replaceWith(std::string(42, 'n'));
    EXPECT_EQ(old.str(), std::string(42, 'n'));
    EXPECT_EQ(StringStore::used(), StringStore::capacity - 50 - 100 + 42);
  }
  EXPECT_EQ(StringStore::used(), before);
}

// Bytes come back as 0 to 255, never negative, and none of them ends the text, NUL included.
// Positions start at 1, so the byte of value b is at b + 1.
TEST(TextTest, AnyByteValueIsKept) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  Text all(bytes);
  EXPECT_EQ(all.length(), 256);
  EXPECT_EQ(all.at(1), 0);
  EXPECT_EQ(all.at(256), 255);
  EXPECT_EQ(slice(all, 27, 1).at(1), 26);  // ^Z ends nothing
}

}  // namespace
}  // namespace tle
