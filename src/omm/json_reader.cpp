// JSON: an array of objects (or one object), each object's members the
// keywords, their values JSON strings or numbers. Other members and nested
// values are passed over; a keyword whose value is null, true or false
// counts as given, without a value.
//
// A small streaming tokenizer of our own, one byte state at a time over the
// source's chunks: a packaged reader holds every string whole before it
// hands it over (a string of a gigabyte, even in an ignored key, costs a
// gigabyte), and reads numbers against the range of a binary float (so
// 1e999999 ends the document instead of skipping its object). Here a key
// is held as far as the longest keyword, a value as far as one column
// past the longest value (OmmObject::maxValue), a number as its text, and
// the nesting as one bit a level, to maxDepth levels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "omm/byte_scan.h"
#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

// Most bytes of a document are above the blank: one test passes them.
bool isSpace(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Longer keys name no keyword.
constexpr std::size_t maxKey = 32;

class JsonReader {
 public:
  explicit JsonReader(const ObjectSink& sink) : sink_(sink) { text_.reserve(OmmObject::maxValue + 8); }

  // False once the sink asked to stop.
  bool feed(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
      if ((state_ == State::keyOrClose || state_ == State::key) && depth_ == objectDepth_) {
        if (const char* next = plainMember(at, end)) {
          at = next;
          continue;
        }
      }
      if (state_ == State::inString) {
        // The plain run of a string in one step.
        const char* const run = scan::jsonStringEnd(at, end);
        keep(std::string_view(at, static_cast<std::size_t>(run - at)));
        at = run;
        if (at == end) break;
      } else if (state_ == State::inNumber &&
                 (number_ == NumberPart::whole || number_ == NumberPart::fraction || number_ == NumberPart::exponent)) {
        // A run of digits in one step.
        const char* run = at;
        while (run < end && isDigit(*run)) ++run;
        keep(std::string_view(at, static_cast<std::size_t>(run - at)));
        at = run;
        if (at == end) break;
      }
      if (!step(*at++)) return false;
    }
    return true;
  }

  void finish() {
    if (state_ == State::inNumber) endNumber();
    if (state_ == State::atEnd || state_ == State::afterDocument) return;
    documentDamaged(documentCutShort, damage::cutShort);
  }

 private:
  enum class State {
    atStart,        // before the document's value
    value,          // a value is due (after "[", ":" or ",")
    valueOrClose,   // after "[": a value or "]"
    keyOrClose,     // after "{": a key or "}"
    key,            // after "," in an object: a key
    colon,          // after a key
    afterValue,     // "," or the container's close
    inString,       // inside a string (a key or a value)
    escape,         // after a backslash
    unicode,        // inside \uXXXX
    lowSurrogate,   // after a high surrogate: "\" of its low half due
    lowSurrogateU,  // "u" of the low half due
    inNumber,
    inLiteral,  // true, false, null
    afterDocument,
    atEnd,
  };
  enum class Container : bool { array, object };

  bool step(char c) {
    switch (state_) {
      case State::atStart:
        if (isSpace(c)) return true;
        return startValue(c);
      case State::value:
      case State::valueOrClose:
        if (isSpace(c)) return true;
        if (c == ']' && state_ == State::valueOrClose) return close(Container::array);
        return startValue(c);
      case State::keyOrClose:
      case State::key:
        if (isSpace(c)) return true;
        if (c == '}' && state_ == State::keyOrClose) return close(Container::object);
        if (c != '"') malformed();
        startString(true);
        return true;
      case State::colon:
        if (isSpace(c)) return true;
        if (c != ':') malformed();
        state_ = State::value;
        return true;
      case State::afterValue:
        if (isSpace(c)) return true;
        if (c == ',') {
          state_ = top() == Container::object ? State::key : State::value;
          return true;
        }
        if (c == ']') return close(Container::array);
        if (c == '}') return close(Container::object);
        malformed();
      case State::inString:
        if (c == '"') return endString();
        if (c == '\\') {
          state_ = State::escape;
          return true;
        }
        malformed();  // a control character
      case State::escape:
        return escaped(c);
      case State::unicode:
        return unicodeDigit(c);
      case State::lowSurrogate:
        if (c != '\\') malformed();
        state_ = State::lowSurrogateU;
        return true;
      case State::lowSurrogateU:
        if (c != 'u') malformed();
        state_ = State::unicode;
        hexDigits_ = 0;
        codePoint_ = 0;
        return true;
      case State::inNumber:
        if (numberByte(c)) return true;
        if (!endNumber()) return false;
        return step(c);
      case State::inLiteral:
        if (c != literal_[literalAt_]) malformed();
        if (++literalAt_ == literal_.size()) return endValue(std::nullopt);
        return true;
      case State::afterDocument:
        if (!isSpace(c)) malformed();
        return true;
      case State::atEnd:
        return true;
    }
    return true;
  }

  [[noreturn]] static void malformed() { documentDamaged(documentMalformed, damage::syntax); }

  // The common members of an object of the message in one step each: a
  // key and a string without escapes or a number, all within the chunk and
  // followed by a byte of it, and the comma after them. Returns where the
  // reading goes on (a key due, or the byte after the last value read), or
  // nothing, having read nothing, when the first member is of any other
  // kind; the bytes' states read such a member.
  const char* plainMember(const char* at, const char* end) {
    auto skipSpace = [&](const char* p) {
      while (p < end && isSpace(*p)) ++p;
      return p;
    };
    // A string's bytes up to its closing quote, or nothing.
    auto plainString = [&](const char* p) -> const char* {
      p = scan::jsonStringEnd(p, end);
      return p != end && *p == '"' ? p : nullptr;
    };
    const char* read = nullptr;  // after the last member read whole
    for (const char* p = skipSpace(at);;) {
      if (p == end || *p != '"') return read;
      const char* const keyStart = p + 1;
      const char* const keyEnd = plainString(keyStart);
      if (!keyEnd) return read;
      p = skipSpace(keyEnd + 1);
      if (p == end || *p != ':') return read;
      p = skipSpace(p + 1);
      if (p == end) return read;
      const char* valueStart;
      const char* valueEnd;
      if (*p == '"') {
        valueStart = p + 1;
        valueEnd = plainString(valueStart);
        if (!valueEnd) return read;
        p = valueEnd + 1;
      } else {
        // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
        valueStart = p;
        if (*p == '-') ++p;
        if (p == end || !isDigit(*p)) return read;
        if (*p == '0') {
          ++p;
        } else {
          while (p < end && isDigit(*p)) ++p;
        }
        if (p < end && *p == '.') {
          const char* const digits = ++p;
          while (p < end && isDigit(*p)) ++p;
          if (p == digits) return read;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
          ++p;
          if (p < end && (*p == '+' || *p == '-')) ++p;
          const char* const digits = p;
          while (p < end && isDigit(*p)) ++p;
          if (p == digits) return read;
        }
        valueEnd = p;
      }
      if (p == end) return read;  // the value may go on in the next chunk
      const auto keyLength = static_cast<std::size_t>(keyEnd - keyStart);
      if (keyLength <= maxKey) {
        if (const std::optional<Keyword> keyword = keywordNamed(std::string_view(keyStart, keyLength)))
          object_.set(*keyword, std::string_view(valueStart, static_cast<std::size_t>(valueEnd - valueStart)));
      }
      valueFor_.reset();
      state_ = State::afterValue;
      read = p;
      p = skipSpace(p);
      if (p == end || *p != ',') return read;
      state_ = State::key;
      read = ++p;
      p = skipSpace(p);
    }
  }

  // -- containers ------------------------------------------------------

  Container top() const { return (containers_ >> (depth_ - 1)) & 1u ? Container::object : Container::array; }

  bool startValue(char c) {
    if (c == '{' || c == '[') {
      if (depth_ == maxDepth) documentDamaged(documentMalformed, damage::nestingTooDeep);
      const bool object = c == '{';
      if (object) {
        containers_ |= std::uint64_t{1} << depth_;
      } else {
        containers_ &= ~(std::uint64_t{1} << depth_);
      }
      ++depth_;
      if (objectDepth_ == 0) objectDepth_ = object ? depth_ : depth_ + 1;
      if (object && depth_ == objectDepth_) object_.clear();
      valueFor_.reset();
      state_ = object ? State::keyOrClose : State::valueOrClose;
      return true;
    }
    if (c == '"') {
      startString(false);
      return true;
    }
    if (c == '-' || isDigit(c)) {
      text_.clear();
      cut_ = false;
      bound_ = OmmObject::maxValue + 1;
      number_ = c == '-' ? NumberPart::sign : (c == '0' ? NumberPart::zero : NumberPart::whole);
      keep(std::string_view(&c, 1));
      state_ = State::inNumber;
      return true;
    }
    if (c == 't' || c == 'f' || c == 'n') {
      literal_ = c == 't' ? std::string_view("true") : c == 'f' ? std::string_view("false") : std::string_view("null");
      literalAt_ = 1;
      state_ = State::inLiteral;
      return true;
    }
    malformed();
  }

  bool close(Container kind) {
    if (depth_ == 0 || top() != kind) malformed();
    const bool objectDone = kind == Container::object && depth_ == objectDepth_;
    --depth_;
    valueFor_.reset();
    state_ = depth_ == 0 ? State::afterDocument : State::afterValue;
    if (objectDone && !sink_(twoLineSet(object_))) {
      state_ = State::atEnd;
      return false;
    }
    return true;
  }

  // -- strings ---------------------------------------------------------

  void startString(bool isKey) {
    stringIsKey_ = isKey;
    bound_ = isKey ? maxKey : OmmObject::maxValue + 1;
    text_.clear();
    cut_ = false;
    state_ = State::inString;
  }

  // Bytes of the current string or number, held to their bound.
  void keep(std::string_view bytes) {
    if (text_.size() >= bound_) {
      if (!bytes.empty()) cut_ = true;
      return;
    }
    const std::size_t room = bound_ - text_.size();
    if (bytes.size() > room) cut_ = true;
    text_.append(bytes.substr(0, room));
  }

  bool escaped(char c) {
    state_ = State::inString;
    char out = 0;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out = c;
        break;
      case 'b':
        out = '\b';
        break;
      case 'f':
        out = '\f';
        break;
      case 'n':
        out = '\n';
        break;
      case 'r':
        out = '\r';
        break;
      case 't':
        out = '\t';
        break;
      case 'u':
        state_ = State::unicode;
        hexDigits_ = 0;
        codePoint_ = 0;
        return true;
      default:
        malformed();
    }
    keep(std::string_view(&out, 1));
    return true;
  }

  bool unicodeDigit(char c) {
    const int v = hexValue(c);
    if (v < 0) malformed();
    codePoint_ = codePoint_ * 16 + static_cast<std::uint32_t>(v);
    if (++hexDigits_ < 4) return true;
    if (highSurrogate_ != 0) {
      if (codePoint_ < 0xDC00 || codePoint_ > 0xDFFF) malformed();
      codePoint_ = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (codePoint_ - 0xDC00);
      highSurrogate_ = 0;
    } else if (codePoint_ >= 0xD800 && codePoint_ <= 0xDBFF) {
      highSurrogate_ = codePoint_;
      state_ = State::lowSurrogate;
      return true;
    } else if (codePoint_ >= 0xDC00 && codePoint_ <= 0xDFFF) {
      malformed();
    }
    char utf8[4];
    std::size_t n = 0;
    const std::uint32_t p = codePoint_;
    if (p < 0x80) {
      utf8[n++] = static_cast<char>(p);
    } else if (p < 0x800) {
      utf8[n++] = static_cast<char>(0xC0 | (p >> 6));
      utf8[n++] = static_cast<char>(0x80 | (p & 0x3F));
    } else if (p < 0x10000) {
      utf8[n++] = static_cast<char>(0xE0 | (p >> 12));
      utf8[n++] = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | (p & 0x3F));
    } else {
      utf8[n++] = static_cast<char>(0xF0 | (p >> 18));
      utf8[n++] = static_cast<char>(0x80 | ((p >> 12) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | (p & 0x3F));
    }
    state_ = State::inString;
    keep(std::string_view(utf8, n));
    return true;
  }

  bool endString() {
    if (stringIsKey_) {
      valueFor_.reset();
      if (depth_ == objectDepth_ && !cut_) valueFor_ = keywordNamed(text_);
      state_ = State::colon;
      return true;
    }
    return endValue(std::string_view(text_));
  }

  // -- numbers ---------------------------------------------------------

  // The parts of a JSON number: -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
  enum class NumberPart { sign, zero, whole, point, fraction, exponentMark, exponentSign, exponent };

  // True when the byte continues the number.
  bool numberByte(char c) {
    NumberPart next = number_;
    switch (number_) {
      case NumberPart::sign:
        if (!isDigit(c)) malformed();
        next = c == '0' ? NumberPart::zero : NumberPart::whole;
        break;
      case NumberPart::zero:
      case NumberPart::whole:
        if (isDigit(c) && number_ == NumberPart::whole) {
          next = NumberPart::whole;
        } else if (c == '.') {
          next = NumberPart::point;
        } else if (c == 'e' || c == 'E') {
          next = NumberPart::exponentMark;
        } else {
          return false;
        }
        break;
      case NumberPart::point:
        if (!isDigit(c)) malformed();
        next = NumberPart::fraction;
        break;
      case NumberPart::fraction:
        if (isDigit(c)) {
          next = NumberPart::fraction;
        } else if (c == 'e' || c == 'E') {
          next = NumberPart::exponentMark;
        } else {
          return false;
        }
        break;
      case NumberPart::exponentMark:
        if (c == '+' || c == '-') {
          next = NumberPart::exponentSign;
        } else if (isDigit(c)) {
          next = NumberPart::exponent;
        } else {
          malformed();
        }
        break;
      case NumberPart::exponentSign:
        if (!isDigit(c)) malformed();
        next = NumberPart::exponent;
        break;
      case NumberPart::exponent:
        if (!isDigit(c)) return false;
        next = NumberPart::exponent;
        break;
    }
    number_ = next;
    keep(std::string_view(&c, 1));
    return true;
  }

  bool endNumber() {
    if (number_ == NumberPart::sign || number_ == NumberPart::point || number_ == NumberPart::exponentMark ||
        number_ == NumberPart::exponentSign)
      malformed();
    return endValue(std::string_view(text_));
  }

  // -- values ----------------------------------------------------------

  // A string or number value (or, given nothing, a literal) has ended.
  bool endValue(std::optional<std::string_view> value) {
    if (valueFor_ && depth_ == objectDepth_) {
      if (value) {
        object_.set(*valueFor_, *value);
        if (cut_) object_.append(*valueFor_, std::string_view(" "));  // marks it too long
      } else {
        object_.set(*valueFor_, {});  // null, true or false: given, without a value
      }
    }
    valueFor_.reset();
    state_ = depth_ == 0 ? State::afterDocument : State::afterValue;
    return true;
  }

  const ObjectSink& sink_;
  State state_ = State::atStart;
  std::uint64_t containers_ = 0;  // bit n: level n + 1 is an object
  int depth_ = 0;
  int objectDepth_ = 0;  // the level of the objects that are objects of the message
  std::optional<Keyword> valueFor_;
  std::string text_;  // the current key, string or number, held to its bound
  std::size_t bound_ = 0;
  bool cut_ = false;
  bool stringIsKey_ = false;
  NumberPart number_ = NumberPart::sign;
  std::string_view literal_;
  std::size_t literalAt_ = 0;
  int hexDigits_ = 0;
  std::uint32_t codePoint_ = 0;
  std::uint32_t highSurrogate_ = 0;
  OmmObject object_;
};

static_assert(maxDepth <= 64, "one bit a level in a 64-bit word");

}  // namespace

void readJson(ByteSource& source, const ObjectSink& sink) {
  JsonReader reader(sink);
  feedChunks(source, reader);
}

}  // namespace tle::omm
