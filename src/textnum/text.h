// The system's string: 0 to 32767 bytes of any value, positions from 1.
//
// A Text owns its bytes. Up to inlineCapacity bytes live inside the object
// (every line a file or the keyboard can deliver fits), so the strings of
// the conversion never touch the heap; longer ones go to the heap.
//
// All live strings share one string store of storeCapacity bytes: a
// non-empty string costs its length plus 8 bytes, the empty string
// nothing. A string that would not fit raises code 14.
//
//   leftChars("1 25544U", 2)           -> "1 "
//   slice("1 25544U 98067A", 3, 5)     -> "25544"
//   slice(s, 30, 10) of 32 bytes       -> the last 3 bytes (clipped)
//   overwriteSlice(v = "105 23.1", 4, 1, "0") -> v = "105023.1"
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "textnum/copy_bytes.h"

namespace tle {

class Text {
 public:
  static constexpr int maxLength = 32767;
  static constexpr int inlineCapacity = 255;
  // data() is followed by at least readableBytes readable bytes, so a
  // short text can be read in pieces of a fixed size. Those past the length
  // hold no meaning, but they are always initialised: a text's inline bytes
  // start as zeros, and later hold only bytes a text held (a longer text
  // has all its own). A wide read past the length masks them off.
  static constexpr int readableBytes = inlineCapacity;

  Text() noexcept = default;
  // Raises 14 when the store has no room, 15 beyond maxLength.
  Text(std::string_view bytes);  // NOLINT: a constant text reads as a Text
  Text(const char* bytes) : Text(std::string_view(bytes)) {}
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  // Whether the bytes are on the heap (more than inlineCapacity of them
  // were held at some time); replaceWith then makes a new string.
  bool heldOnHeap() const { return heap_ != nullptr; }
  // replaceWith for a text held inline (not heldOnHeap), of at most
  // inlineCapacity bytes that are not its own, once the caller has found
  // that the store has room for what they cost (StringStore::costOf)
  // beside everything it holds: the same text and the same count in the
  // store, with no check and no code to raise.
  [[gnu::always_inline]] inline void replaceHavingRoom(std::string_view bytes);
  // This text holds `bytes` from now on. The store counts as when a new
  // string is made before the old one goes: 14 when the new one finds no
  // room beside the old, and then nothing changes.
  inline void replaceWith(std::string_view bytes);

  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return heap_ ? heap_.get() : inline_; }
  std::string_view view() const { return {data(), static_cast<std::size_t>(length_)}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  unsigned char at(int position) const {  // 1-based, unchecked
    return static_cast<unsigned char>(data()[position - 1]);
  }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }

 private:
  friend void overwriteSlice(Text& v, int p, int n, const Text& r);
  // Copies n (at most 96) bytes from a range apart from `to`: an element
  // line (69 bytes) as three overlapping pieces of 32, a name line as two
  // of 16, where copyBytes would take a loop of sixteens.
  [[gnu::always_inline]] static void copyShort(char* to, const char* from, std::size_t n) {
    if (n >= 32) {
      std::memcpy(to, from, 32);
      if (n > 64) std::memcpy(to + 32, from + 32, 32);
      std::memcpy(to + n - 32, from + n - 32, 32);
    } else {
      copyBytes(to, from, n);
    }
  }
  char* mutableData() { return heap_ ? heap_.get() : inline_; }
  void replaceByNew(std::string_view bytes);
  void assign(std::string_view bytes);
  void release() noexcept;

  std::uint16_t length_ = 0;
  std::unique_ptr<char[]> heap_;
  char inline_[inlineCapacity] = {};
};

// The store's accounting, for tests and for the conversion's own checks.
struct StringStore {
  static constexpr long capacity = 65536;
  static constexpr long perStringCost = 8;
  static long used();
  static constexpr long costOf(std::size_t length) {
    return length == 0 ? 0 : static_cast<long>(length) + perStringCost;
  }
};

namespace text_store {
inline long used = 0;  // the bytes the live strings cost; only text.h and text.cpp change it
}  // namespace text_store

// The common case in place: an inline string replaced by one that fits
// inline and finds room; anything else makes the new string and moves it in.
void Text::replaceWith(std::string_view bytes) {
  const long cost = StringStore::costOf(bytes.size());
  if (heap_ || bytes.size() > static_cast<std::size_t>(inlineCapacity) ||
      text_store::used + cost > StringStore::capacity) {
    replaceByNew(bytes);
    return;
  }
  text_store::used += cost - StringStore::costOf(length_);
  // The bytes may be this text's own: then they move within it. A line of
  // elements and its like go in fixed pieces.
  const auto from = reinterpret_cast<std::uintptr_t>(bytes.data());
  const auto own = reinterpret_cast<std::uintptr_t>(inline_);
  if (bytes.size() <= 96 && from - own >= static_cast<std::uintptr_t>(inlineCapacity)) {
    copyBytes(inline_, bytes.data(), bytes.size());
  } else {
    std::memmove(inline_, bytes.data(), bytes.size());
  }
  length_ = static_cast<std::uint16_t>(bytes.size());
}

void Text::replaceHavingRoom(std::string_view bytes) {
  text_store::used += StringStore::costOf(bytes.size()) - StringStore::costOf(length_);
  if (bytes.size() <= 96) {
    copyShort(inline_, bytes.data(), bytes.size());
  } else {
    std::memcpy(inline_, bytes.data(), bytes.size());
  }
  length_ = static_cast<std::uint16_t>(bytes.size());
}

// New strings from parts of s. n < 0 (and p < 1 for slice) raise code 5;
// the count is checked before the position.
Text leftChars(const Text& s, int n);
Text rightChars(const Text& s, int n);
Text slice(const Text& s, int p, int n);

// Writes min(length of r, length of v - p + 1, n) bytes of r over v from
// position p; v never changes length. n < 0 or p < 1 raise code 5 with v
// unchanged; p beyond the end changes nothing.
void overwriteSlice(Text& v, int p, int n, const Text& r);

// a followed by b; code 15 when that would exceed 32767 bytes.
Text concat(const Text& a, const Text& b);

// Compares bytes as unsigned values; a shorter string that is a prefix of
// the other is less. Case counts: "Y" < "y".
std::strong_ordering compareText(const Text& a, const Text& b);

int textLength(const Text& s);

// v holds s from now on.
void assignText(Text& v, Text s);

}  // namespace tle
