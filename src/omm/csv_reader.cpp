// CSV (RFC 4180): a header row of keywords, then one row per object; fields
// separated by commas, quoted fields may hold commas, line ends and doubled
// quotes; rows end in CR LF or LF. Empty lines are passed over. A small
// reader of its own: the grammar is a handful of states, and no packaged
// CSV library is a common Debian dependency.
#include <optional>
#include <string>
#include <vector>

#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

class CsvReader {
 public:
  explicit CsvReader(const ObjectSink& sink) : sink_(sink) {}

  // False once the sink asked to stop.
  bool feed(std::string_view bytes) {
    for (char c : bytes) {
      if (!step(c)) return false;
    }
    return true;
  }

  bool finish() {
    if (state_ == State::quoted) raiseError(documentCutShort);
    if (state_ == State::fieldStart && column_ == 0 && !anyByte_) return true;
    return endRow();
  }

 private:
  enum class State { fieldStart, plain, quoted, quoteInQuoted, afterCr };

  bool step(char c) {
    switch (state_) {
      case State::afterCr:
        state_ = State::fieldStart;
        if (c == '\n') return true;
        return step(c);
      case State::fieldStart:
        if (c == '"') {
          anyByte_ = true;
          state_ = State::quoted;
          return true;
        }
        state_ = State::plain;
        return plainByte(c);
      case State::plain:
        return plainByte(c);
      case State::quoted:
        if (c == '"') {
          state_ = State::quoteInQuoted;
        } else {
          take(c);
        }
        return true;
      case State::quoteInQuoted:
        if (c == '"') {
          take(c);
          state_ = State::quoted;
          return true;
        }
        if (c != ',' && c != '\r' && c != '\n') raiseError(documentMalformed);
        return plainByte(c);
    }
    return true;
  }

  bool plainByte(char c) {
    if (c == ',') {
      endField();
      state_ = State::fieldStart;
      return true;
    }
    if (c == '\r' || c == '\n') {
      const bool go = endRow();
      state_ = c == '\r' ? State::afterCr : State::fieldStart;
      return go;
    }
    anyByte_ = true;
    take(c);
    return true;
  }

  void take(char c) {
    if (field_.size() < OmmObject::maxValue + 1) field_.push_back(c);
  }

  void endField() {
    if (header_) {
      std::string name = field_;
      const std::size_t first = name.find_first_not_of(' ');
      const std::size_t last = name.find_last_not_of(' ');
      name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
      if (columns_.size() == maxColumns) raiseError(documentMalformed);
      columns_.push_back(keywordNamed(name));
    } else if (column_ < columns_.size() && columns_[column_]) {
      object_.set(*columns_[column_], field_);
    }
    ++column_;
    field_.clear();
  }

  bool endRow() {
    if (column_ == 0 && !anyByte_) return true;  // an empty line
    endField();
    const std::size_t fields = column_;
    column_ = 0;
    anyByte_ = false;
    if (header_) {
      header_ = false;
      return true;
    }
    if (fields != columns_.size()) raiseError(documentMalformed);
    const bool go = sink_(twoLineSet(object_));
    object_.clear();
    return go;
  }

  static constexpr std::size_t maxColumns = 4096;  // far more than an element message has keywords

  const ObjectSink& sink_;
  State state_ = State::fieldStart;
  bool header_ = true;
  bool anyByte_ = false;  // the row has a byte other than its line end
  std::vector<std::optional<Keyword>> columns_;
  std::size_t column_ = 0;
  std::string field_;
  OmmObject object_;
};

}  // namespace

void readCsv(ByteSource& source, const ObjectSink& sink) {
  CsvReader reader(sink);
  feedChunks(source, reader);
}

}  // namespace tle::omm
