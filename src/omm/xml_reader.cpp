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
// size and time of its square. Character data and CDATA sections it hands
// over in pieces. After each chunk the reader looks at what expat holds:
// beyond maxToken bytes of one token, the text of a comment or a processing
// instruction, which carries nothing, is left out up to its end (TextCut),
// and any other token (a tag, a reference, a document type declaration)
// ends the file. Elements nested deeper than maxDepth levels end it too.
#include <expat.h>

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

// What expat may hold of one token; a longer comment or instruction is
// cut, any other token ends the file.
constexpr std::size_t maxToken = 65536;

// Past a comment's or a processing instruction's first maxToken bytes,
// the rest of its text is left out of what expat sees, up to its end.
class TextCut {
 public:
  // `comment` (else an instruction); `tail` is what expat holds of its text.
  void start(bool comment, std::string_view tail) {
    active_ = true;
    comment_ = comment;
    const char mark = comment ? '-' : '?';
    ends_ = 0;
    for (std::size_t i = tail.size(); i > 0 && tail[i - 1] == mark && ends_ < 2; --i) ++ends_;
    heldEnds_ = ends_;
    // A character cut in two by the chunk is completed first.
    completing_ = 0;
    std::size_t lead = tail.size();
    while (lead > 0 && tail.size() - lead < 3 && (static_cast<unsigned char>(tail[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const auto first = static_cast<unsigned char>(tail[lead - 1]);
      const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      const std::size_t have = tail.size() - lead + 1;
      if (length > have) completing_ = length - have;
    }
    dropped_ = false;
  }
  bool active() const { return active_; }

  // The bytes of `chunk` for expat: those that complete a cut character,
  // then, once the text ends in the chunk, its end and all after it. Only
  // those while the text goes on. damage() is set for what expat would
  // have refused in the part left out.
  std::string_view pass(std::string_view chunk) {
    out_.clear();
    std::size_t i = 0;
    for (; i < chunk.size() && completing_ > 0; ++i, --completing_) out_.push_back(chunk[i]);
    const char mark = comment_ ? '-' : '?';
    const int needed = comment_ ? 2 : 1;
    for (; i < chunk.size(); ++i) {
      const char c = chunk[i];
      if (c == '>' && ends_ >= needed) {
        // The end: what was left out reads as one blank.
        if (dropped_) {
          out_.append(comment_ ? " -->" : " ?>");
        } else {
          out_.append(static_cast<std::size_t>(ends_ - heldEnds_), mark);
          out_.push_back('>');
        }
        out_.append(chunk.substr(i + 1));
        active_ = false;
        return out_;
      }
      if (comment_ && ends_ >= 2) {
        damage_ = damage::syntax;  // "--" inside a comment
        return out_;
      }
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') {
        damage_ = damage::syntax;
        return out_;
      }
      if (c == mark) {
        ++ends_;
        continue;
      }
      ends_ = 0;
      dropped_ = true;
    }
    return out_;
  }
  std::string_view damage() const { return damage_; }

 private:
  std::string out_;
  std::string_view damage_;
  bool active_ = false;
  bool comment_ = true;
  int ends_ = 0;      // closing marks in a row, those expat holds included
  int heldEnds_ = 0;  // of them, those expat holds
  std::size_t completing_ = 0;
  bool dropped_ = false;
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

  // Expat holds an unfinished token and parses it again as bytes arrive;
  // what it holds is looked at after each chunk: the bytes fed less the
  // index of the event it stands at.
  TextCut cut;
  XML_Index fed = 0;
  for (;;) {
    const std::string_view chunk = source.next();
    if (source.stopped()) return;
    const bool last = chunk.empty();
    std::string_view bytes = chunk;
    if (cut.active()) {
      bytes = cut.pass(chunk);
      if (!cut.damage().empty()) documentDamaged(documentMalformed, cut.damage());
    }
    XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), last);
    fed += static_cast<XML_Index>(bytes.size());
    while (status == XML_STATUS_SUSPENDED) {
      state.objectDone = false;
      if (!sink(twoLineSet(state.object))) return;
      status = XML_ResumeParser(parser.get());
    }
    if (state.tooDeep) documentDamaged(documentMalformed, damage::nestingTooDeep);
    if (status == XML_STATUS_ERROR) {
      const XML_Error error = XML_GetErrorCode(parser.get());
      if (error == XML_ERROR_NO_MEMORY) raiseError(code::outOfMemory);  // expat's memory, as any other
      documentDamaged(failureCode(error), failureCode(error) == documentCutShort ? damage::cutShort : damage::syntax);
    }
    if (last) return;
    if (cut.active()) continue;
    const XML_Index at = XML_GetCurrentByteIndex(parser.get());
    if (at < 0 || fed - at <= static_cast<XML_Index>(maxToken)) continue;
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(parser.get(), &offset, &size);
    if (!context || offset < 0 || size - offset != fed - at) documentDamaged(documentMalformed, damage::tokenTooLong);
    const std::string_view token(context + offset, static_cast<std::size_t>(size - offset));
    if (token.substr(0, 4) == "<!--") {
      cut.start(true, token.substr(4));
    } else if (token.substr(0, 2) == "<?") {
      cut.start(false, token.substr(2));
    } else {
      documentDamaged(documentMalformed, damage::tokenTooLong);
    }
  }
}

}  // namespace tle::omm
