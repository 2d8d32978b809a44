// XML: an "ndm" document with one "omm" element per object (or an "omm"
// document of one object), read with expat. Keyword elements are found by
// their local name anywhere inside an "omm"; other elements are passed
// over. The parser stops after each "omm" and resumes once the object has
// been handed over, so one object at a time is held, and no exception ever
// passes through expat's frames.
//
// Expat holds a whole markup token (a tag, a comment, a processing
// instruction, a reference) until it is complete, and parses it again from
// its start each time more bytes arrive: a large token costs memory of its
// size and time of its square. The bytes therefore pass through a small
// lexer first (MarkupBound) that keeps every token expat sees short: the
// text of a comment or a processing instruction, which carries nothing,
// is cut after its first kilobytes; a tag, a reference or a document type
// declaration longer than maxToken ends the file. Character data and CDATA
// sections, which expat hands over in pieces, pass as they are. Elements
// nested deeper than maxDepth levels end the file too.
#include <expat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

// The name after its namespace prefix, if any.
std::string_view localName(const XML_Char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The first of the bytes from `at` on that can change the lexer's state
// ("<", "&", ">", quotes), or `end`; sixteen bytes a step where SSE2 is
// there.
const char* nextMarkupByte(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), gt = _mm_set1_epi8('>');
  const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
  while (end - at >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq))));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
    at += 16;
  }
#endif
  while (at < end && *at != '<' && *at != '&' && *at != '>' && *at != '"' && *at != '\'') ++at;
  return at;
}

// Markup tokens are held to this size; longer ones end the file.
constexpr std::size_t maxToken = 65536;
// The part of a comment's or a processing instruction's text that is kept.
constexpr std::size_t keptText = 4096;

class MarkupBound {
 public:
  MarkupBound() { out_.reserve(ByteSource::chunkSize + 16); }

  // The bytes for expat in place of `bytes`, valid until the next call:
  // `bytes` themselves unless a text was cut in them. When the bytes show
  // damage expat would not see once the text is cut, the bytes before it
  // are returned and damage() says why.
  std::string_view pass(std::string_view bytes) {
    bytes_ = bytes;
    kept_ = 0;
    copied_ = cut_;  // a cut that goes on from the chunk before
    out_.clear();
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    const char* const b = bytes.data();
    while (i < n) {
      switch (state_) {
        case State::content:
          // Character data up to the next markup or reference.
          i = static_cast<std::size_t>(nextMarkupByte(b + i, b + n) - b);
          while (i < n && b[i] != '<' && b[i] != '&')
            i = static_cast<std::size_t>(nextMarkupByte(b + i + 1, b + n) - b);
          if (i == n) break;
          state_ = b[i] == '<' ? State::markupStart : State::reference;
          length_ = 1;
          ++i;
          break;
        case State::markupStart:
          if (b[i] == '!' || b[i] == '?') {
            byte(i);
            ++i;
          } else {
            state_ = State::tag;  // a start or end tag
            quote_ = 0;
          }
          break;
        case State::tag: {
          // A tag up to its next quote or its end.
          const std::size_t from = i;
          auto next = [&](std::size_t j) { return static_cast<std::size_t>(nextMarkupByte(b + j, b + n) - b); };
          i = next(i);
          if (quote_ != 0) {
            while (i < n && b[i] != quote_) i = next(i + 1);
          } else {
            while (i < n && b[i] != '>' && b[i] != '"' && b[i] != '\'') i = next(i + 1);
          }
          length_ += i - from;
          if (length_ > maxToken) return damaged(from, damage::tokenTooLong);
          if (i == n) break;
          if (quote_ != 0) {
            quote_ = 0;
          } else if (b[i] == '>') {
            state_ = State::content;
          } else {
            quote_ = b[i];
          }
          ++i;
          ++length_;
          break;
        }
        default:
          byte(i);
          ++i;
          if (!damage_.empty()) return damaged(i - 1, damage_);
          break;
      }
    }
    if (!copied_) return bytes;
    if (!cut_) out_.append(b + kept_, n - kept_);
    return out_;
  }

  std::string_view damage() const { return damage_; }

 private:
  enum class State { content, reference, markupStart, bang, tag, comment, instruction, cdata, doctype };

  // The bytes before position `at` and no more; damage() says why.
  std::string_view damaged(std::size_t at, std::string_view why) {
    damage_ = why;
    if (!copied_) return bytes_.substr(0, at);
    if (!cut_) out_.append(bytes_.data() + kept_, at - kept_);
    return out_;
  }

  // From position `at` on, the bytes are left out (a cut text).
  void startCut(std::size_t at) {
    out_.append(bytes_.data() + kept_, at - kept_);
    copied_ = true;
    cut_ = true;
  }
  // The cut ends with the byte at `at`, which is kept: the text is closed
  // again with `closing`.
  void endCut(std::size_t at, std::string_view closing) {
    out_.append(closing);
    cut_ = false;
    kept_ = at + 1;
  }

  void grow() {
    if (++length_ > maxToken) damage_ = damage::tokenTooLong;
  }

  // The byte at position `at` in a state other than content and tag.
  void byte(std::size_t at) {
    const char c = bytes_[at];
    switch (state_) {
      case State::content:
      case State::tag:
        break;
      case State::reference:
        grow();
        if (c == '<') {
          state_ = State::markupStart;
          length_ = 1;
        } else if (c == ';' || c == ' ' || c == '\n') {
          state_ = State::content;
        }
        break;
      case State::markupStart:
        length_ = 2;
        if (c == '!') {
          state_ = State::bang;
          opening_.clear();
        } else {
          startText(State::instruction);
        }
        break;
      case State::bang:
        grow();
        opening_.push_back(c);
        if (opening_ == "--") {
          startText(State::comment);
        } else if (opening_ == "[CDATA[") {
          state_ = State::cdata;
          ends_ = 0;
        } else if (opening_ == "DOCTYPE") {
          state_ = State::doctype;
          quote_ = 0;
          brackets_ = 0;
        } else if (std::string_view("--").substr(0, opening_.size()) != opening_ &&
                   std::string_view("[CDATA[").substr(0, opening_.size()) != opening_ &&
                   std::string_view("DOCTYPE").substr(0, opening_.size()) != opening_) {
          state_ = State::tag;  // something expat will refuse
          quote_ = 0;
        }
        break;
      case State::comment:
      case State::instruction:
        textByte(at, c);
        break;
      case State::cdata:
        if (c == '>' && ends_ >= 2) state_ = State::content;
        ends_ = c == ']' ? ends_ + 1 : 0;
        break;
      case State::doctype:
        grow();
        if (quote_ != 0) {
          if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (c == '[') {
          ++brackets_;
        } else if (c == ']' && brackets_ > 0) {
          --brackets_;
        } else if (c == '>' && brackets_ == 0) {
          state_ = State::content;
        }
        break;
    }
  }

  void startText(State state) {
    state_ = state;
    textKept_ = 0;
    ends_ = 0;
    last_ = 0;
  }

  // The text of a comment (ends "-->", holds no "--") or of a processing
  // instruction (ends "?>"): kept to keptText bytes, cut where a character
  // starts, and closed again.
  void textByte(std::size_t at, char c) {
    const bool comment = state_ == State::comment;
    const char mark = comment ? '-' : '?';
    const bool ends = comment ? (c == '>' && ends_ >= 2) : (c == '>' && ends_ >= 1);
    if (!cut_) {
      if (textKept_ >= keptText && !ends && static_cast<unsigned char>(c) < 0x80 && c != mark && last_ != mark) {
        startCut(at);
      } else {
        ++textKept_;
        last_ = c;
        if (ends) state_ = State::content;
        ends_ = c == mark ? ends_ + 1 : 0;
        return;
      }
    }
    // Past the kept part: what expat would refuse there is refused here.
    if (ends) {
      endCut(at, comment ? "-->" : "?>");
      state_ = State::content;
      return;
    }
    if (comment && ends_ >= 2) damage_ = damage::syntax;  // "--" inside a comment
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') damage_ = damage::syntax;
    ends_ = c == mark ? ends_ + 1 : 0;
  }

  std::string_view bytes_;  // the chunk being passed
  std::size_t kept_ = 0;    // the chunk's bytes before this are in out_ (once copied_)
  bool copied_ = false;     // out_ holds the chunk's bytes, as cut
  bool cut_ = false;        // the bytes are being left out
  std::string out_;
  std::string_view damage_;
  State state_ = State::content;
  std::size_t length_ = 0;  // of the current tag, reference or declaration
  std::string opening_;     // after "<!"
  char quote_ = 0;
  int brackets_ = 0;
  std::size_t textKept_ = 0;
  int ends_ = 0;  // closing marks in a row
  char last_ = 0;
};

struct XmlState {
  XML_Parser parser = nullptr;
  int depth = 0;  // open elements
  bool tooDeep = false;
  int ommDepth = 0;  // open "omm" elements
  std::optional<Keyword> keyword;
  OmmObject object;
  bool objectDone = false;
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char**) {
  auto& s = *static_cast<XmlState*>(data);
  if (++s.depth > maxDepth) {
    s.tooDeep = true;
    XML_StopParser(s.parser, XML_FALSE);
    return;
  }
  const std::string_view local = localName(name);
  if (local == "omm") {
    if (s.ommDepth++ == 0) s.object.clear();
    s.keyword.reset();
    return;
  }
  s.keyword.reset();
  if (s.ommDepth == 0) return;
  s.keyword = keywordNamed(local);
  if (s.keyword) s.object.set(*s.keyword, {});
}

void XMLCALL endElement(void* data, const XML_Char* name) {
  auto& s = *static_cast<XmlState*>(data);
  --s.depth;
  s.keyword.reset();
  if (localName(name) == "omm" && s.ommDepth > 0 && --s.ommDepth == 0) {
    s.objectDone = true;
    XML_StopParser(s.parser, XML_TRUE);
  }
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto& s = *static_cast<XmlState*>(data);
  if (s.keyword) s.object.append(*s.keyword, std::string_view(text, static_cast<std::size_t>(length)));
}

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

int failureCode(XML_Error error) {
  switch (error) {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      return documentCutShort;
    default:
      return documentMalformed;
  }
}

}  // namespace

void readXml(ByteSource& source, const ObjectSink& sink) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) raiseError(code::outOfMemory);
  XmlState state;
  state.parser = parser.get();
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), characters);

  MarkupBound bound;
  for (;;) {
    const std::string_view chunk = source.next();
    if (source.stopped()) return;
    const bool last = chunk.empty();
    const std::string_view bytes = bound.pass(chunk);
    const bool damaged = !bound.damage().empty();
    XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), last && !damaged);
    while (status == XML_STATUS_SUSPENDED) {
      state.objectDone = false;
      if (!sink(twoLineSet(state.object))) return;
      status = XML_ResumeParser(parser.get());
    }
    if (state.tooDeep) documentDamaged(documentMalformed, damage::nestingTooDeep);
    if (status == XML_STATUS_ERROR) {
      const XML_Error error = XML_GetErrorCode(parser.get());
      documentDamaged(failureCode(error), failureCode(error) == documentCutShort ? damage::cutShort : damage::syntax);
    }
    if (damaged) documentDamaged(documentMalformed, bound.damage());
    if (last) return;
  }
}

}  // namespace tle::omm
