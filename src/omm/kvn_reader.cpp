// KVN: "KEYWORD = value" lines, a message per object, each starting with
// its CCSDS_OMM_VERS line. COMMENT lines, empty lines and unknown keywords
// are passed over; a "[unit]" after a number is dropped. A small reader of
// its own: a KVN line is a keyword, "=" and a value, and Debian packages no
// library for it.
#include <cstring>
#include <string>

#include "omm/byte_scan.h"
#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

constexpr std::size_t maxLine = 1024;  // longer lines are kept cut, and their value marked too long

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  const char* first = text.data();
  const char* end = first + text.size();
  while (first != end && isBlank(*first)) ++first;
  while (end != first && isBlank(end[-1])) --end;
  return {first, static_cast<std::size_t>(end - first)};
}

// A key without byte-order marks in front (a second one at the start, as
// a file saved twice with one has, or the first of a message appended to
// another), which are no part of a keyword: so no object is lost to them.
std::string_view withoutMarks(std::string_view key) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  while (key.substr(0, mark.size()) == mark) key = trimmed(key.substr(mark.size()));
  return key;
}

class KvnReader {
 public:
  explicit KvnReader(const ObjectSink& sink) : sink_(sink) {}

  // A line that lies whole in the chunk is read where it lies; the pieces
  // of one that the chunk cuts are gathered in line_ first.
  bool feed(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
      if (line_.empty() && !cut_) {
        bool go = true;
        if (const char* next = usualLine(at, end, go)) {
          if (!go) return false;
          at = next;
          continue;
        }
      }
      const auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const std::string_view piece(at, static_cast<std::size_t>((lineEnd ? lineEnd : end) - at));
      bool go;
      if (lineEnd && line_.empty() && !cut_) {
        const bool cut = piece.size() > maxLine;
        go = endLine(piece.substr(0, maxLine), cut);
      } else {
        const std::size_t room = maxLine - line_.size();
        if (piece.size() > room) cut_ = true;
        line_.append(piece.substr(0, room));
        if (!lineEnd) break;
        go = endLine(line_, cut_);
        line_.clear();
        cut_ = false;
      }
      if (!go) return false;
      at = lineEnd + 1;
    }
    return true;
  }

  void finish() {
    const bool go = endLine(line_, cut_);
    line_.clear();
    cut_ = false;
    if (go && started_) sink_(twoLineSet(object_));
  }

 private:
  // False once the sink asked to stop.
  bool endLine(std::string_view whole, bool cut) {
    const std::string_view line = trimmed(whole);
    if (line.empty()) return true;
    if (line.size() >= 7 && std::memcmp(line.data(), "COMMENT", 7) == 0 &&
        (line.size() == 7 || line[7] == ' ' || line[7] == '\t'))
      return true;
    return keywordLine(line, cut);
  }

  // A keyword line that lies whole in the chunk, read in one pass where it
  // lies: the byte after its line end, or nothing, having read nothing,
  // for a line without "=" (a comment, an empty line, damage), one the
  // chunk cuts or one longer than maxLine, which endLine reads. A comment
  // that holds a "=" reads here as a key that names no keyword, which
  // passes it over as endLine does. `go` turns false once the sink asked
  // to stop.
  const char* usualLine(const char* at, const char* end, bool& go) {
    const char* const equals = scan::equalsOrLineEnd(at, end);
    if (equals == end || *equals != '=') return nullptr;
    const char* const lineEnd = scan::lineEnd(equals + 1, end);
    if (lineEnd == end || static_cast<std::size_t>(lineEnd - at) > maxLine) return nullptr;
    go = keyAndValue(trimmed(std::string_view(at, static_cast<std::size_t>(equals - at))),
                     trimmed(std::string_view(equals + 1, static_cast<std::size_t>(lineEnd - equals - 1))), false);
    return lineEnd + 1;
  }

  bool keywordLine(std::string_view line, bool cut) {
    const auto* equals = static_cast<const char*>(std::memchr(line.data(), '=', line.size()));
    if (!equals) documentDamaged(documentMalformed, damage::kvnLine);
    const auto keyLength = static_cast<std::size_t>(equals - line.data());
    return keyAndValue(trimmed(line.substr(0, keyLength)), trimmed(line.substr(keyLength + 1)), cut);
  }

  // A keyword line's key and value, each without the blanks around it.
  bool keyAndValue(std::string_view key, std::string_view value, bool cut) {
    if (!key.empty() && key.front() == '\xEF') [[unlikely]]
      key = withoutMarks(key);
    if (key == "CCSDS_OMM_VERS") {
      const bool go = !started_ || sink_(twoLineSet(object_));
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
    return true;
  }

  const ObjectSink& sink_;
  std::string line_;  // the pieces of a line that the chunks cut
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
