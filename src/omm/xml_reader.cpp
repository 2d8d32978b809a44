// XML: an "ndm" document with one "omm" element per object (or an "omm"
// document of one object), read with expat. Keyword elements are found by
// their local name anywhere inside an "omm"; other elements are passed
// over. The parser stops after each "omm" and resumes once the object has
// been handed over, so one object at a time is held, and no exception ever
// passes through expat's frames.
//
// The bounds on markup (the length of a token, the text of a comment or an
// instruction) are counted by the reader's own guard (omm/markup_guard.h)
// before expat sees the bytes; elements nested deeper than maxDepth levels
// end the file. Expat runs on memory of the reader's own, counted against
// maxParserMemory: expat keeps every distinct element and attribute name it
// has seen (and every declaration of a document type), so a document of
// millions of names ends the file with its own reason once that bound is
// passed, instead of growing without end.
#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "omm/markup_guard.h"
#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

// The name after its namespace prefix, if any.
std::string_view localName(const XML_Char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// What expat may allocate in all: its buffer, which holds the token being
// read (under maxMarkup) and the chunk after it, its stack of open
// elements (at most maxDepth), and its tables of the names and
// declarations it has seen. An element message needs a few dozen names;
// the bound leaves room for thousands.
constexpr std::size_t maxParserMemory = std::size_t{1} << 20;

// The allocator expat runs on: the C library's, with every block's size
// counted against maxParserMemory. Expat's allocator takes no pointer of
// its own, so the memory of the reading under way is found through
// `current`, which the reading sets for its lifetime; each block records
// the memory it was counted in.
class ParserMemory {
 public:
  ParserMemory() : previous_(current) { current = this; }
  ~ParserMemory() { current = previous_; }
  ParserMemory(const ParserMemory&) = delete;
  ParserMemory& operator=(const ParserMemory&) = delete;

  XML_Parser createParser() {
    static constexpr XML_Memory_Handling_Suite suite{allocate, reallocate, release};
    return XML_ParserCreate_MM(nullptr, &suite, nullptr);
  }
  // True once a request was refused for the bound, not for the machine.
  bool overBound() const { return overBound_; }

 private:
  struct alignas(std::max_align_t) Header {
    std::size_t size;
    ParserMemory* owner;
  };

  // Counts `size` more bytes in, or says no.
  bool take(std::size_t size) {
    if (size > maxParserMemory - inUse_) {
      overBound_ = true;
      return false;
    }
    inUse_ += size;
    return true;
  }

  static void* allocate(std::size_t size) {
    ParserMemory* owner = current;
    if (owner == nullptr || !owner->take(size)) return nullptr;
    void* block = std::malloc(sizeof(Header) + size);
    if (block == nullptr) {
      owner->inUse_ -= size;
      return nullptr;
    }
    *static_cast<Header*>(block) = {size, owner};
    return static_cast<Header*>(block) + 1;
  }

  static void* reallocate(void* data, std::size_t size) {
    if (data == nullptr) return allocate(size);
    Header* header = static_cast<Header*>(data) - 1;
    ParserMemory* owner = header->owner;
    const std::size_t had = header->size;
    if (size > had && !owner->take(size - had)) return nullptr;
    void* block = std::realloc(header, sizeof(Header) + size);
    if (block == nullptr) {
      if (size > had) owner->inUse_ -= size - had;
      return nullptr;
    }
    if (size < had) owner->inUse_ -= had - size;
    static_cast<Header*>(block)->size = size;
    return static_cast<Header*>(block) + 1;
  }

  static void release(void* data) {
    if (data == nullptr) return;
    Header* header = static_cast<Header*>(data) - 1;
    header->owner->inUse_ -= header->size;
    std::free(header);
  }

  static thread_local ParserMemory* current;
  ParserMemory* previous_;
  std::size_t inUse_ = 0;
  bool overBound_ = false;
};

thread_local ParserMemory* ParserMemory::current = nullptr;

struct XmlState {
  XML_Parser parser = nullptr;
  int depth = 0;  // open elements
  bool tooDeep = false;
  int ommLevel = 0;  // the depth of the outermost open "omm"; 0: none
  int segments = 0;  // "segment" elements of the open "omm" so far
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
    if (s.ommLevel == 0) {
      s.ommLevel = s.depth;
      s.object.clear();
      s.segments = 0;
    }
    s.keyword.reset();
    return;
  }
  if (local == "segment" && s.ommLevel > 0 && s.segments++ > 0) {
    // Each segment of an "omm" is an object of its own: the one before
    // is handed over, and nothing of it carries into this one.
    s.keyword.reset();
    XML_StopParser(s.parser, XML_TRUE);
    return;
  }
  s.keyword.reset();
  if (s.ommLevel == 0) return;
  s.keyword = keywordNamed(local);
  if (s.keyword) s.object.set(*s.keyword, {});
}

void XMLCALL endElement(void* data, const XML_Char*) {
  auto& s = *static_cast<XmlState*>(data);
  s.keyword.reset();
  // Expat has matched the end to its start: the outermost "omm" ends at
  // the depth it began at.
  if (s.depth-- == s.ommLevel) {
    s.ommLevel = 0;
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
  ParserMemory memory;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(memory.createParser());
  if (!parser) raiseError(code::outOfMemory);
  XmlState state;
  state.parser = parser.get();
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), characters);
#if TLE_EXPAT_HAS_REPARSE_DEFERRAL
  // Expat releases that defer parsing a held token again until enough new
  // bytes have come would also hold back the end of an object whose last
  // bytes arrive in a small piece (a pipe that pauses). The guard keeps
  // every token short, so parsing it again costs little: the events come
  // as soon as their bytes do, on every release alike.
  XML_SetReparseDeferralEnabled(parser.get(), XML_FALSE);
#endif

  MarkupGuard guard;
  for (;;) {
    const std::string_view chunk = source.next();
    if (source.stopped()) return;
    const bool last = chunk.empty();
    const MarkupGuard::Passed passed = guard.pass(chunk);
    const bool final = last && passed.damage.empty();
    XML_Status status = XML_Parse(parser.get(), passed.bytes.data(), static_cast<int>(passed.bytes.size()), final);
    while (status == XML_STATUS_SUSPENDED) {
      state.objectDone = false;
      if (!sink(twoLineSet(state.object))) return;
      state.object.clear();
      status = XML_ResumeParser(parser.get());
    }
    if (state.tooDeep) documentDamaged(documentMalformed, damage::nestingTooDeep);
    if (status == XML_STATUS_ERROR) {
      const XML_Error error = XML_GetErrorCode(parser.get());
      if (error == XML_ERROR_NO_MEMORY && memory.overBound()) documentDamaged(documentMalformed, damage::tooManyNames);
      if (error == XML_ERROR_NO_MEMORY) raiseError(code::outOfMemory);  // expat's memory, as any other
      documentDamaged(failureCode(error), failureCode(error) == documentCutShort ? damage::cutShort : damage::syntax);
    }
    if (!passed.damage.empty()) documentDamaged(documentMalformed, passed.damage);
    if (last) return;
  }
}

}  // namespace tle::omm
