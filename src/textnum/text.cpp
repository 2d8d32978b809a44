/*
 * Holds strings of limited length, short ones in an inline buffer and longer ones on the heap, and
 * charges each one's cost to a shared running count. Construction takes room through assign,
 * release gives it back, and a move hands the bytes and their charge over without touching the
 * count. The string operations below build their results through the same constructors, so an
 * operation that returns a new string can raise for lack of room.
 */
#include "textnum/text.h"

#include <algorithm>
#include <cstring>

#include "trap/error_trap.h"

namespace tle {

namespace {

constexpr long costOf(std::size_t length) { return StringStore::costOf(length); }

// Takes room for a string of `length` bytes, or raises 14.
void takeRoom(std::size_t length) {
  // Tested before the count changes, so a refused request leaves it as it was; filling the store
  // exactly to capacity is allowed.
  long cost = costOf(length);
  if (text_store::used + cost > StringStore::capacity) {
    raiseError(code::noStringRoom);
  }
  text_store::used += cost;
}

void giveRoom(std::size_t length) { text_store::used -= costOf(length); }

// Copies the bytes of one inline buffer into another. A short text is
// copied as a fixed 32-byte block, and a text up to the length of an
// element line with its line end as a fixed 96-byte block: a few moves
// instead of a library call. Both buffers hold inlineCapacity bytes, so it
// stays inside them.
void copyInline(char* to, const char* from, std::size_t length) {
  static_assert(Text::inlineCapacity >= 96);
  if (length <= 32) {
    std::memcpy(to, from, 32);
  } else if (length <= 96) {
    std::memcpy(to, from, 96);
  } else {
    std::memcpy(to, from, length);
  }
}

}  // namespace

long StringStore::used() { return text_store::used; }

Text::Text(std::string_view bytes) { assign(bytes); }

Text::Text(const Text& other) { assign(other.view()); }

// The charge travels with length_: zeroing the source's length keeps its destructor from giving
// back the same room again.
Text::Text(Text&& other) noexcept : length_(other.length_), heap_(std::move(other.heap_)) {
  if (!heap_) {
    copyInline(inline_, other.inline_, length_);
  }
  other.length_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // The copy takes its room while the old value still holds its own, so both count for a moment;
    // if that raises, the target is still untouched.
    Text copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    length_ = other.length_;
    heap_ = std::move(other.heap_);
    if (!heap_) {
      copyInline(inline_, other.inline_, length_);
    }
    other.length_ = 0;
  }
  return *this;
}

Text::~Text() { release(); }

void Text::release() noexcept {
  giveRoom(length_);
  length_ = 0;
  heap_.reset();
}

// The new value is complete before the old one is released, so bytes may point into this very
// text.
void Text::replaceByNew(std::string_view bytes) { *this = Text(bytes); }

// Expects an object that holds nothing: a previous value's room is not given back here.
void Text::assign(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(maxLength)) {
    raiseError(code::stringTooLong);
  }
  takeRoom(bytes.size());
  if (bytes.size() > static_cast<std::size_t>(inlineCapacity)) {
    heap_ = std::make_unique<char[]>(bytes.size());
  }
  if (!bytes.empty()) {
    std::memcpy(mutableData(), bytes.data(), bytes.size());
  }
  length_ = static_cast<std::uint16_t>(bytes.size());
}

Text leftChars(const Text& s, int n) {
  if (n < 0) raiseError(code::invalidArgument);
  return Text(s.view().substr(0, static_cast<std::size_t>(std::min(n, s.length()))));
}

Text rightChars(const Text& s, int n) {
  if (n < 0) raiseError(code::invalidArgument);
  int k = std::min(n, s.length());
  return Text(s.view().substr(static_cast<std::size_t>(s.length() - k)));
}

Text slice(const Text& s, int p, int n) {
  if (n < 0) raiseError(code::invalidArgument);
  if (p < 1) raiseError(code::invalidArgument);
  // Past the end gives an empty text, but only after n and p have been checked; substr then cuts n
  // to what is left, so "ABCDE" with p = 3, n = 10 gives "CDE".
  if (p > s.length()) return Text();
  return Text(s.view().substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n)));
}

void overwriteSlice(Text& v, int p, int n, const Text& r) {
  if (n < 0) raiseError(code::invalidArgument);
  if (p < 1) raiseError(code::invalidArgument);
  if (p > v.length()) return;
  // The length of v never changes: "ABCDE" with p = 4, n = 5 and r = "XYZ" has k = min(3, 2, 5) =
  // 2 and becomes "ABCXY".
  int k = std::min({r.length(), v.length() - p + 1, n});
  if (k > 0) {
    // memmove, because r may be v itself.
    std::memmove(v.mutableData() + (p - 1), r.data(), static_cast<std::size_t>(k));
  }
}

Text concat(const Text& a, const Text& b) {
  long combined = static_cast<long>(a.length()) + b.length();
  if (combined > Text::maxLength) raiseError(code::stringTooLong);
  if (combined <= Text::inlineCapacity) {
    char joined[Text::inlineCapacity];
    std::memcpy(joined, a.data(), static_cast<std::size_t>(a.length()));
    std::memcpy(joined + a.length(), b.data(), static_cast<std::size_t>(b.length()));
    return Text(std::string_view(joined, static_cast<std::size_t>(combined)));
  }
  std::string joined;
  joined.reserve(static_cast<std::size_t>(combined));
  joined.append(a.view()).append(b.view());
  return Text(joined);
}

std::strong_ordering compareText(const Text& a, const Text& b) {
  std::size_t common = static_cast<std::size_t>(std::min(a.length(), b.length()));
  int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  // With equal common bytes the shorter text sorts first: "AB" before "ABC".
  return a.length() <=> b.length();
}

int textLength(const Text& s) { return s.length(); }

void assignText(Text& v, Text s) { v = std::move(s); }

}  // namespace tle
