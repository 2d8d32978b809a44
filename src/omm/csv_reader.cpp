// CSV (RFC 4180): a header row of keywords, then one row per object; fields
// separated by commas, quoted fields may hold commas, line ends and doubled
// quotes; rows end in CR LF or LF. Empty lines are passed over. A small
// reader of its own: the grammar is a handful of states, and no packaged
// CSV library is a common Debian dependency.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "omm/byte_scan.h"
#include "omm/readers.h"
#include "omm/tle_lines.h"

namespace tle::omm {

namespace {

template <typename T>
constexpr std::array<T, keywordCount> filledWith(T value) {
  std::array<T, keywordCount> a{};
  a.fill(value);
  return a;
}

// A header's name without the blanks around it, nor a byte-order mark in
// front (a second one, as a file saved twice with one has, or the first of
// a file appended to another), which is no part of a name: so no column
// is lost to it, the first one included.
std::string_view headerName(std::string_view field) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  std::string_view name = field;
  for (;;) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (name.substr(0, mark.size()) != mark) break;
    name.remove_prefix(mark.size());
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

class CsvReader {
 public:
  explicit CsvReader(const ObjectSink& sink) : sink_(sink) {}

  // False once the sink asked to stop.
  bool feed(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
      if (state_ == State::fieldStart && *at != '"') {
        // A plain field that ends in the chunk is read where it lies.
        const char* const stop = scan::csvFieldEnd(at, end);
        if (stop != end) {
          const std::string_view field(at, static_cast<std::size_t>(stop - at));
          if (!field.empty()) anyByte_ = true;
          const char c = *stop;
          at = stop + 1;
          if (c == ',') {
            endField(field);
            continue;
          }
          const bool go = endRow(field);
          state_ = c == '\r' ? State::afterCr : State::fieldStart;
          if (!go) return false;
          continue;
        }
        state_ = State::plain;
        anyByte_ = true;
        take(std::string_view(at, static_cast<std::size_t>(end - at)));
        break;
      }
      // The plain bytes of a field in one run; the others one at a time.
      if (state_ == State::plain) {
        const char* const stop = scan::csvFieldEnd(at, end);
        take(std::string_view(at, static_cast<std::size_t>(stop - at)));
        at = stop;
        if (at == end) break;
      } else if (state_ == State::quoted) {
        const char* stop = at;
        while (stop < end && *stop != '"') ++stop;
        take(std::string_view(at, static_cast<std::size_t>(stop - at)));
        at = stop;
        if (at == end) break;
      }
      if (!step(*at++)) return false;
    }
    return true;
  }

  bool finish() {
    if (state_ == State::quoted) documentDamaged(documentCutShort, damage::cutShort);
    if (state_ == State::fieldStart && column_ == 0 && !anyByte_) return true;
    return endHeldRow();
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
        if (c != ',' && c != '\r' && c != '\n') documentDamaged(documentMalformed, damage::csvQuote);
        return plainByte(c);
    }
    return true;
  }

  bool plainByte(char c) {
    if (c == ',') {
      endField(field_);
      field_.clear();
      state_ = State::fieldStart;
      return true;
    }
    if (c == '\r' || c == '\n') {
      const bool go = endHeldRow();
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
  void take(std::string_view run) {
    const std::size_t room = OmmObject::maxValue + 1 - std::min(field_.size(), OmmObject::maxValue + 1);
    field_.append(run.substr(0, room));
  }

  void endField(std::string_view field) {
    if (header_) {
      const std::string_view name = headerName(field);
      // Only the columns of keywords are kept, so any number of other
      // columns costs nothing. A keyword named twice gives every row that
      // keyword twice: its second column is kept too, to say so.
      if (const std::optional<Keyword> keyword = keywordNamed(name)) {
        const auto k = static_cast<std::size_t>(*keyword);
        if (columnOf_[k] == noColumn) {
          columnOf_[k] = column_;
        } else if (secondColumnOf_[k] == noColumn) {
          secondColumnOf_[k] = column_;
        }
      }
      ++columnCount_;
    } else if (nextKeyed_ < keyedCount_ && keyed_[nextKeyed_].column == column_) {
      object_.set(keyed_[nextKeyed_].keyword, field);
      ++nextKeyed_;
    }
    ++column_;
  }

  // The row whose last field is `field` has ended (or an empty line).
  bool endRow(std::string_view field) {
    if (column_ == 0 && !anyByte_) return true;  // an empty line
    endField(field);
    const std::size_t fields = column_;
    column_ = 0;
    anyByte_ = false;
    nextKeyed_ = 0;
    if (header_) {
      header_ = false;
      keyKeyedColumns();
      return true;
    }
    if (fields != columnCount_) documentDamaged(documentMalformed, damage::csvFieldCount);
    const bool go = sink_(twoLineSet(object_));
    object_.clear();
    return go;
  }
  // The same for a last field held in field_.
  bool endHeldRow() {
    const bool go = endRow(field_);
    field_.clear();
    return go;
  }

  // The keyword columns in the order of the row.
  void keyKeyedColumns() {
    keyedCount_ = 0;
    for (std::size_t k = 0; k < keywordCount; ++k) {
      if (columnOf_[k] != noColumn) keyed_[keyedCount_++] = {columnOf_[k], static_cast<Keyword>(k)};
      if (secondColumnOf_[k] != noColumn) keyed_[keyedCount_++] = {secondColumnOf_[k], static_cast<Keyword>(k)};
    }
    std::sort(keyed_.begin(), keyed_.begin() + static_cast<std::ptrdiff_t>(keyedCount_),
              [](const Keyed& a, const Keyed& b) { return a.column < b.column; });
  }

  static constexpr std::size_t noColumn = static_cast<std::size_t>(-1);
  struct Keyed {
    std::size_t column;
    Keyword keyword;
  };

  const ObjectSink& sink_;
  State state_ = State::fieldStart;
  bool header_ = true;
  bool anyByte_ = false;  // the row has a byte other than its line end
  std::array<std::size_t, keywordCount> columnOf_ = filledWith(noColumn);
  std::array<std::size_t, keywordCount> secondColumnOf_ = filledWith(noColumn);
  std::array<Keyed, 2 * keywordCount> keyed_{};
  std::size_t keyedCount_ = 0;
  std::size_t nextKeyed_ = 0;  // the next keyword column of the row
  std::size_t columnCount_ = 0;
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
