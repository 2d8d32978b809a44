// The field reader over arbitrary bytes: the input is the whole content of
// a source file, opened with "I" and read field by field until
// atEndOfFile or a raised error.
//
// Every result is compared with a plain model of the reading rules, worked
// over the bytes in memory: the same fields in the same order, the same
// answers of atEndOfFile between them, and the same end (62 where the model
// runs out of data). Besides, no field is longer than 255 bytes, and no
// field that does not start with a double quote in the file starts with a
// blank. Any other error code, a crash or a sanitizer report is a finding.
//
// Then the same file is read on two bare slots, one taking each field from
// the bytes read ahead where it can (readFieldFrom, readFieldInto), the
// other byte by byte (readFieldByteByByte); they must give the same fields
// and codes and stand at the same place after every field; and once more
// in windows of three fields, as the scanner reads them (readInputFields),
// against the same fields byte by byte. The size of the read-ahead is
// picked by the input, so that the operating system's answers end
// anywhere inside blocks and fields.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "files/file_table.h"
#include "files/slot_readings.h"
#include "fuzz_support.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace {

using tle::fuzz::fail;
using tle::fuzz::shown;

constexpr int endMark = 26;  // ^Z
constexpr int block = tle::FileTable::inputBlock;
constexpr int maxField = tle::FileTable::maxField;

// The reading rules over bytes in memory. The file is read in blocks of
// 128 bytes; a block shorter than 128 ends the data after its last byte,
// and the data ends at the first ^Z before that. The block structure
// matters for the end test only: with a block used up and more bytes in
// the file, the end is not known without reading.
class ModelReader {
 public:
  ModelReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { refill(); }

  bool atEnd() const {
    if (position_ < loaded_) return data_[position_] == endMark;
    if (shortBlock_) return true;  // the mark after a short block
    return loaded_ >= size_;       // a used-up block: the length decides
  }

  // The next field; false at the end of the data (code 62).
  bool readField(std::string& field, bool& wasQuoted) {
    field.clear();
    wasQuoted = false;
    int b = next();
    while (b == ' ') b = next();
    if (b < 0) return false;
    if (b == '"') {
      wasQuoted = true;
      for (;;) {
        if (static_cast<int>(field.size()) == maxField) return true;
        b = next();
        if (b < 0) return false;
        if (b == '"') break;
        field += static_cast<char>(b);
      }
      int after = peek();
      while (after == ' ' || after == '\t') {
        skip();
        after = peek();
      }
      if (after == ',') {
        skip();
      } else if (after == 13 || after == 10) {
        skip();
        lineEnd(after);
      }
      return true;
    }
    for (;;) {
      if (b == ',' || b == 13 || b == 10) break;
      field += static_cast<char>(b);
      if (static_cast<int>(field.size()) == maxField) return true;
      b = next();
      if (b < 0) return false;
    }
    if (b == 13 || b == 10) lineEnd(b);
    return true;
  }

 private:
  void refill() {
    std::size_t got = size_ - loaded_ < static_cast<std::size_t>(block) ? size_ - loaded_ : block;
    loaded_ += got;
    shortBlock_ = got < static_cast<std::size_t>(block);
  }
  int peek() {
    if (position_ == loaded_ && !shortBlock_) refill();
    if (position_ == loaded_) return -1;
    int b = data_[position_];
    return b == endMark ? -1 : b;
  }
  void skip() { ++position_; }
  int next() {
    int b = peek();
    if (b >= 0) skip();
    return b;
  }
  void lineEnd(int first) {
    if (first == 13) {
      while (peek() == 10) skip();
      return;
    }
    int after = peek();
    if (after == 13 || after == 10) {
      skip();
      while (peek() == 10) skip();
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t loaded_ = 0;
  std::size_t position_ = 0;
  bool shortBlock_ = false;
};

tle::fuzz::ScratchFile* scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tle::setArithmeticMode();
  scratch = new tle::fuzz::ScratchFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scratch->write(data, size);
  const long storeBefore = tle::StringStore::used();
  {
    tle::FileTable files;
    ModelReader model(data, size);
    try {
      files.openFile(1, scratch->name(), "I");
    } catch (const tle::RaisedError& e) {
      fail("opening the scratch file raised %d", e.code);
    }

    std::string expected;
    bool wasQuoted = false;
    // Each field takes at least one byte, so the loop ends; the bound only
    // guards against a reader that stops taking bytes.
    for (std::size_t count = 0; count <= size + 1; ++count) {
      const bool end = files.atEndOfFile(1);
      if (end != model.atEnd()) fail("field %zu: atEndOfFile is %d, expected %d", count, end, !end);
      if (end) break;

      const bool modelHasField = model.readField(expected, wasQuoted);
      tle::Text field;
      try {
        field = files.readField(1);
      } catch (const tle::RaisedError& e) {
        if (e.code != tle::code::readPastEnd) fail("field %zu: readField raised %d", count, e.code);
        if (modelHasField) fail("field %zu: readField raised 62, expected %s", count, shown(expected).c_str());
        break;
      }
      if (!modelHasField) fail("field %zu: readField gave %s, expected 62", count, shown(field.view()).c_str());
      if (field.length() > maxField) fail("field %zu: %d bytes", count, field.length());
      if (!wasQuoted && field.length() > 0 && field.at(1) == ' ')
        fail("field %zu: %s starts with a blank", count, shown(field.view()).c_str());
      if (field.view() != expected)
        fail("field %zu: readField gave %s, expected %s", count, shown(field.view()).c_str(), shown(expected).c_str());
      if (count == size + 1) fail("more fields than bytes");
    }
    files.closeAllFiles();
  }
  {
    constexpr std::size_t aheadSizes[] = {1, 3, 61, 127, 128, 129, 255, 1000, tle::readAheadSize};
    const std::size_t pick = size == 0 ? 0 : (data[size / 2] + size) % std::size(aheadSizes);
    const tle::testing::Readings r = tle::testing::compareSlotReadings(scratch->name(), size, aheadSizes[pick]);
    if (!r.difference.empty()) fail("read-ahead of %zu: %s", aheadSizes[pick], r.difference.c_str());
    const tle::testing::Readings w = tle::testing::compareWindowReadings(scratch->name(), size, aheadSizes[pick]);
    if (!w.difference.empty()) fail("windows, read-ahead of %zu: %s", aheadSizes[pick], w.difference.c_str());
  }
  if (tle::StringStore::used() != storeBefore)
    fail("the string store holds %ld bytes after the run, %ld before", tle::StringStore::used(), storeBefore);
  return 0;
}
