// XML: an "ndm" document with one "omm" element per object (or an "omm"
// document of one object), read with expat. Keyword elements are found by
// their local name anywhere inside an "omm"; other elements are passed
// over. The parser stops after each "omm" and resumes once the object has
// been handed over, so one object at a time is held, and no exception ever
// passes through expat's frames.
#include <expat.h>

#include <memory>
#include <optional>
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

struct XmlState {
  XML_Parser parser = nullptr;
  int ommDepth = 0;  // open "omm" elements
  std::optional<Keyword> keyword;
  OmmObject object;
  bool objectDone = false;
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char**) {
  auto& s = *static_cast<XmlState*>(data);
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

  for (;;) {
    const std::string_view bytes = source.next();
    const bool last = bytes.empty();
    XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), last);
    while (status == XML_STATUS_SUSPENDED) {
      state.objectDone = false;
      if (!sink(twoLineSet(state.object))) return;
      status = XML_ResumeParser(parser.get());
    }
    if (status == XML_STATUS_ERROR) raiseError(failureCode(XML_GetErrorCode(parser.get())));
    if (last) return;
  }
}

}  // namespace tle::omm
