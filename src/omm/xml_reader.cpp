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

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

std::string_view localName(const XML_Char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Markup tokens are held to this size; longer ones end the file.
constexpr std::size_t maxToken = 65536;
// The part of a comment's or a processing instruction's text that is kept.
constexpr std::size_t keptText = 4096;

class MarkupBound {
 public:
  MarkupBound() { out_.reserve(ByteSource::chunkSize + 16); }

  // The bytes for expat in place of `bytes`, valid until the next call.
  // When the bytes show damage expat would not see once the text is cut,
  // the bytes before it are returned and damage() says why.
  std::string_view pass(std::string_view bytes) {
    out_.clear();
    for (std::size_t i = 0; i < bytes.size() && damage_.empty(); ++i) {
      const char c = bytes[i];
      if (state_ == State::content) {
        // A run of character data in one step.
        std::size_t end = i;
        while (end < bytes.size() && bytes[end] != '<' && bytes[end] != '&') ++end;
        out_.append(bytes.substr(i, end - i));
        if (end == bytes.size()) break;
        i = end;
        out_.push_back(bytes[i]);
        state_ = bytes[i] == '<' ? State::markupStart : State::reference;
        length_ = 1;
        continue;
      }
      byte(c);
    }
    return out_;
  }

  std::string_view damage() const { return damage_; }

 private:
  enum class State { content, reference, markupStart, bang, tag, comment, instruction, cdata, doctype };

  void emit(char c) { out_.push_back(c); }

  void grow() {
    if (++length_ > maxToken) damage_ = damage::tokenTooLong;
  }

  void byte(char c) {
    switch (state_) {
      case State::content:
        break;
      case State::reference:
        emit(c);
        grow();
        if (c == '<') {
          state_ = State::markupStart;
          length_ = 1;
        } else if (c == ';' || c == ' ' || c == '\n') {
          state_ = State::content;
        }
        break;
      case State::markupStart:
        emit(c);
        length_ = 2;
        if (c == '!') {
          state_ = State::bang;
          opening_.clear();
        } else if (c == '?') {
          startText(State::instruction);
        } else {
          state_ = State::tag;
          quote_ = 0;
          tagByte(c);
        }
        break;
      case State::bang:
        emit(c);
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
          tagByte(c);
        }
        break;
      case State::tag:
        emit(c);
        grow();
        tagByte(c);
        break;
      case State::comment:
      case State::instruction:
        textByte(c);
        break;
      case State::cdata:
        emit(c);
        if (c == '>' && ends_ >= 2) state_ = State::content;
        ends_ = c == ']' ? ends_ + 1 : 0;
        break;
      case State::doctype:
        emit(c);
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

  void tagByte(char c) {
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
    } else if (c == '"' || c == '\'') {
      quote_ = c;
    } else if (c == '>') {
      state_ = State::content;
    }
  }

  void startText(State state) {
    state_ = state;
    kept_ = 0;
    ends_ = 0;
    cut_ = false;
    last_ = 0;
  }

  // The text of a comment (ends "-->", holds no "--") or of a processing
  // instruction (ends "?>"): kept to keptText bytes, cut where a character
  // starts, and closed again.
  void textByte(char c) {
    const bool comment = state_ == State::comment;
    const char mark = comment ? '-' : '?';
    const bool ends = comment ? (c == '>' && ends_ >= 2) : (c == '>' && ends_ >= 1);
    if (!cut_) {
      if (kept_ >= keptText && !ends && static_cast<unsigned char>(c) < 0x80 && c != mark && last_ != mark) {
        cut_ = true;
      } else {
        emit(c);
        ++kept_;
        last_ = c;
        if (ends) state_ = State::content;
        ends_ = c == mark ? ends_ + 1 : 0;
        return;
      }
    }
    // Past the kept part: what expat would refuse there is refused here.
    if (ends) {
      out_.append(comment ? "-->" : "?>");
      state_ = State::content;
      return;
    }
    if (comment && ends_ >= 2) damage_ = damage::syntax;  // "--" inside a comment
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') damage_ = damage::syntax;
    ends_ = c == mark ? ends_ + 1 : 0;
  }

  std::string out_;
  std::string_view damage_;
  State state_ = State::content;
  std::size_t length_ = 0;  // of the current tag, reference or declaration
  std::string opening_;     // after "<!"
  char quote_ = 0;
  int brackets_ = 0;
  std::size_t kept_ = 0;
  int ends_ = 0;  // closing marks in a row
  bool cut_ = false;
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
