// KVN: "KEYWORD = value" lines, a message per object, each starting with
// its CCSDS_OMM_VERS line. COMMENT lines, empty lines and unknown keywords
// are passed over; a "[unit]" after a number is dropped. A small reader of
// its own: a KVN line is a keyword, "=" and a value, and Debian packages no
// library for it.
#include <string>

#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

constexpr std::size_t maxLine = 1024;  // longer lines are kept cut, and their value marked too long

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  std::size_t first = 0, end = text.size();
  while (first < end && isBlank(text[first])) ++first;
  while (end > first && isBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

class KvnReader {
 public:
  explicit KvnReader(const ObjectSink& sink) : sink_(sink) {}

  bool feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      const std::size_t room = maxLine - line_.size();
      if (piece.size() > room) cut_ = true;
      line_.append(piece.substr(0, room));
      if (end == std::string_view::npos) break;
      if (!endLine()) return false;
      bytes.remove_prefix(end + 1);
    }
    return true;
  }

  void finish() {
    if (!endLine()) return;
    if (started_) sink_(twoLineSet(object_));
  }

 private:
  bool endLine() {
    const std::string_view line = trimmed(line_);
    const bool cut = cut_;
    bool go = true;
    if (!line.empty() && !(line.substr(0, 7) == "COMMENT" && (line.size() == 7 || line[7] == ' ' || line[7] == '\t')))
      go = keywordLine(line, cut);
    line_.clear();
    cut_ = false;
    return go;
  }

  bool keywordLine(std::string_view line, bool cut) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) documentDamaged(documentMalformed, damage::kvnLine);
    const std::string_view key = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    bool go = true;
    if (key == "CCSDS_OMM_VERS") {
      if (started_) go = sink_(twoLineSet(object_));
      object_.clear();
      started_ = true;
      return go;
    }
    const std::optional<Keyword> keyword = keywordNamed(key);
    if (!keyword || !started_) return true;
    if (isNumeric(*keyword) && !value.empty() && value.back() == ']') {
      const std::size_t open = value.rfind('[');
      if (open != std::string_view::npos) value = trimmed(value.substr(0, open));
    }
    object_.set(*keyword, value);
    if (cut) object_.append(*keyword, std::string(OmmObject::maxValue + 1, ' '));  // marks it too long
    return go;
  }

  const ObjectSink& sink_;
  std::string line_;
  bool cut_ = false;
  bool started_ = false;
  OmmObject object_;
};

}  // namespace

void readKvn(ByteSource& source, const ObjectSink& sink) {
  KvnReader reader(sink);
  feedChunks(source, reader);
}

}  // namespace tle::omm
