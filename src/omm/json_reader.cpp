// JSON: an array of objects (or one object), each object's members the
// keywords, their values JSON strings or numbers. Read with RapidJSON's SAX
// reader: header only, iterative (no recursion, whatever the nesting), and
// with numbers handed over as their text, so no value passes through a
// binary float. Other members, nested values, null and true/false are
// passed over.
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <optional>
#include <string_view>

#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

// RapidJSON's input stream over the byte source; '\0' marks the end.
class JsonStream {
 public:
  using Ch = char;
  explicit JsonStream(ByteSource& source) : source_(source) { fill(); }

  Ch Peek() const { return at_ < chunk_.size() ? chunk_[at_] : '\0'; }
  Ch Take() {
    const Ch c = Peek();
    if (at_ < chunk_.size() && ++at_ == chunk_.size()) fill();
    ++taken_;
    return c;
  }
  std::size_t Tell() const { return taken_; }
  bool atEnd() const { return at_ >= chunk_.size(); }

  // Writing is not used by the reader.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  void fill() {
    chunk_ = source_.next();
    at_ = 0;
  }
  ByteSource& source_;
  std::string_view chunk_;
  std::size_t at_ = 0;
  std::size_t taken_ = 0;
};

class JsonHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonHandler> {
 public:
  explicit JsonHandler(const ObjectSink& sink) : sink_(sink) {}

  bool stopped = false;

  bool StartObject() {
    ++depth_;
    if (objectDepth_ == 0) objectDepth_ = depth_;  // "{" first: the document is one object
    if (depth_ == objectDepth_) object_.clear();
    keyword_.reset();
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    keyword_.reset();
    if (depth_-- != objectDepth_) return true;
    if (!sink_(twoLineSet(object_))) stopped = true;
    return !stopped;
  }
  bool StartArray() {
    ++depth_;
    if (objectDepth_ == 0) objectDepth_ = depth_ + 1;  // "[" first: its objects are the objects
    keyword_.reset();
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    keyword_.reset();
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    keyword_.reset();
    if (depth_ == objectDepth_) keyword_ = keywordNamed(std::string_view(text, length));
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) { return value(std::string_view(text, length)); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return value(std::string_view(text, length)); }
  bool Default() {  // null, true, false
    keyword_.reset();
    return true;
  }

 private:
  bool value(std::string_view text) {
    if (keyword_ && depth_ == objectDepth_) object_.set(*keyword_, text);
    keyword_.reset();
    return true;
  }

  const ObjectSink& sink_;
  int depth_ = 0;
  int objectDepth_ = 0;
  std::optional<Keyword> keyword_;
  OmmObject object_;
};

}  // namespace

void readJson(ByteSource& source, const ObjectSink& sink) {
  JsonStream stream(source);
  JsonHandler handler(sink);
  rapidjson::Reader reader;
  constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<flags>(stream, handler);
  if (result || handler.stopped) return;
  raiseError(stream.atEnd() ? documentCutShort : documentMalformed);
}

}  // namespace tle::omm
