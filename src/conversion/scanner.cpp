#include "conversion/scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "conversion/messages.h"
#include "conversion/standard_set.h"
#include "elements/line_layout.h"
#include "files/file_table.h"
#include "textnum/fast_paths.h"
#include "textnum/text_number.h"

namespace tle {

namespace {

// The line begins with `digit` and a blank.
bool startsWith(const Text& line, char digit) { return line.length() >= 2 && line.at(1) == digit && line.at(2) == ' '; }

bool isAlpha5(std::string_view field) {
  if (field.size() != 5) return false;
  char letter = field[0];
  if (letter < 'A' || letter > 'Z' || letter == 'I' || letter == 'O') return false;
  for (std::size_t i = 1; i < 5; ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  return true;
}

// Both lines' first eight bytes as words where the lines hold the
// catalogue field: their starts and the fields are tested from those, in
// the same order.
[[gnu::always_inline]] inline bool qualifies(const Text& line1, const Text& line2) {
  constexpr int fieldEnd = element_line::catalogue.last();
  if (fast_paths::references) [[unlikely]]
    return startsWith(line1, '1') && startsWith(line2, '2') && catalogueFieldRead(line1) && catalogueFieldRead(line2);
  if (line1.length() >= fieldEnd && line2.length() >= fieldEnd) {
    const std::uint64_t first = firstEightBytes(line1), second = firstEightBytes(line2);
    constexpr std::uint64_t twoBytes = 0xFFFF, line1Start = '1' | ' ' << 8, line2Start = '2' | ' ' << 8;
    return (first & twoBytes) == line1Start && (second & twoBytes) == line2Start &&
           catalogueWordOk(first >> 16, line1) && catalogueWordOk(second >> 16, line2);
  }
  return startsWith(line1, '1') && startsWith(line2, '2') && catalogueFieldOk(line1) && catalogueFieldOk(line2);
}

// The checksum digit of every sum the summed columns can give (each adds
// at most 9), looked up rather than divided out.
constexpr int largestSum = element_line::summedColumns * 9;
constexpr auto checksumDigits = [] {
  std::array<char, largestSum + 1> digits{};
  for (int sum = 0; sum <= largestSum; ++sum) digits[static_cast<std::size_t>(sum)] = element_line::checksumDigit(sum);
  return digits;
}();

// The checksum column of a whole element line holds the last digit of the
// digit sum of the columns before it.
bool checksumCharacterOk(std::string_view line, int sum) {
  const char digit = static_cast<unsigned>(sum) <= static_cast<unsigned>(largestSum)
                         ? checksumDigits[static_cast<std::size_t>(sum)]
                         : element_line::checksumDigit(sum);
  return line[element_line::checksumColumn - 1] == digit;
}

// Space-Track's three-line form writes "0 " before each name: a name line
// that begins "0 " and a non-blank is the name that follows. Every other
// name line stays as it was read.
inline void dropNameMark(Text& nameLine) {
  const std::string_view line = nameLine.view();
  if (line.size() >= 3 && line[0] == '0' && line[1] == ' ' && line[2] != ' ') nameLine = Text(line.substr(2));
}

}  // namespace

bool catalogueFieldRead(const Text& line) {
  const std::string_view whole = line.view();
  constexpr auto first = static_cast<std::size_t>(element_line::catalogue.first - 1);
  constexpr auto last = static_cast<std::size_t>(element_line::catalogue.last());
  const std::string_view field = whole.size() > first ? whole.substr(first, last - first) : std::string_view();
  return readNumber(field) != 0 || isAlpha5(field);
}

// The sum is a whole number below 1000, so the last character of its
// string form is its last decimal digit; each byte adds what reading it
// alone as a number gives (a digit its value, every other byte zero), and
// "-" adds 1.
bool lineChecksumOk(std::string_view line) {
  if (line.size() < static_cast<std::size_t>(element_line::length)) return false;
  return checksumCharacterOk(line, checksumDigitSum(line));
}

void Scanner::fillWindow() {
  Text* const places[3] = {&lines_[0], &lines_[1], &lines_[2]};
  files_.readFieldsUnlessAtEnd(fileNumber::source, places, 3, lineCount_);
}

// A window that starts afresh is read straight into the set, where the
// lines of a named set belong: true when they are one. Otherwise, and when
// a read raises a code, the lines read go to the scanner's own window, as
// if read there.
[[gnu::always_inline]] inline bool Scanner::readNamedSet(AcceptedSet& set) {
  Text* const places[3] = {&set.window.nameLine, &set.window.line1, &set.window.line2};
  int count = 0;
  auto keepInWindow = [&] {
    for (int i = 0; i < count; ++i) lines_[i] = std::move(*places[i]);
    lineCount_ = count;
  };
  try {
    files_.readFieldsUnlessAtEnd(fileNumber::source, places, 3, count);
  } catch (...) {
    keepInWindow();
    throw;
  }
  if (count == 3 && qualifies(set.window.line1, set.window.line2)) return true;
  keepInWindow();
  return false;
}

bool Scanner::nextSet(AcceptedSet& set, FieldSums& sums) {
  for (;;) {
    if (lineCount_ == 0 && readNamedSet(set)) {
      dropNameMark(set.window.nameLine);
      if (accept(set, sums)) return true;
      continue;
    }
    fillWindow();
    if (lineCount_ == 3 && qualifies(lines_[1], lines_[2])) {
      set.window.nameLine = std::move(lines_[0]);
      set.window.line1 = std::move(lines_[1]);
      set.window.line2 = std::move(lines_[2]);
      lineCount_ = 0;
      dropNameMark(set.window.nameLine);
    } else if (lineCount_ >= 2 && qualifies(lines_[0], lines_[1])) {
      // A set without a name line: named by its catalogue text; the third
      // line, when there is one, starts the next window.
      set.window.nameLine = slice(lines_[0], 3, 5);
      set.window.line1 = std::move(lines_[0]);
      set.window.line2 = std::move(lines_[1]);
      if (lineCount_ == 3) {
        lines_[0] = std::move(lines_[2]);
        lineCount_ = 1;
      } else {
        lineCount_ = 0;
      }
    } else if (lineCount_ < 3) {
      endOfLines();  // the end of the file: the incomplete window is dropped
      lineCount_ = 0;
      return false;
    } else if (endsWithWindow()) {
      lineCount_ = 0;
      return false;
    } else {
      lines_[0] = std::move(lines_[1]);
      lines_[1] = std::move(lines_[2]);
      lineCount_ = 2;
      continue;
    }

    if (accept(set, sums)) return true;
  }
}

// A full window that qualifies in no way, with no line to come after it:
// sliding on would only drop its lines.
bool Scanner::endsWithWindow() {
  if (!files_.atEndOfFile(fileNumber::source)) return false;
  endOfLines();
  return true;
}

// The lines left over when the file ends: one that begins as an element
// line does ("1 " or "2 ") is a set cut off by the end, named by the line
// before it, or else by its catalogue text.
void Scanner::endOfLines() {
  for (int i = 0; i < lineCount_; ++i) {
    if (!startsWith(lines_[i], '1') && !startsWith(lines_[i], '2')) continue;
    Text name = i > 0 ? lines_[i - 1] : slice(lines_[i], 3, 5);
    if (i > 0) dropNameMark(name);
    ++tally_.cutOff;
    problems_.setProblem(message::incompleteBefore, name, message::cutOffAfter, {});
    return;
  }
}

bool Scanner::acceptObject(LineWindow window, AcceptedSet& set, FieldSums& sums) {
  set.window = std::move(window);
  objectAccepted_ = true;  // no file's end can cut it off
  const bool accepted = accept(set, sums);
  objectAccepted_ = false;
  return accepted;
}

void Scanner::skipObject(const Text& name, std::string_view reason) {
  ++tally_.objectsSkipped;
  problems_.setProblem(message::incompleteBefore, name, message::incompleteAfter, reason);
}

// The length check, the start of the block checksum, the count and the
// line checksums of a window that qualified.
bool Scanner::accept(AcceptedSet& set, FieldSums& sums) {
  const LineWindow& w = set.window;
  if (w.line1.length() != element_line::length || w.line2.length() != element_line::length) {
    // A line 2 cut short, with nothing after it in the file: the set was
    // cut off by the end, not written with a line of the wrong length.
    if (!objectAccepted_ && w.line2.length() < element_line::length && lineCount_ == 0 &&
        files_.atEndOfFile(fileNumber::source)) {
      ++tally_.cutOff;
      problems_.setProblem(message::incompleteBefore, w.nameLine, message::cutOffAfter, {});
    } else {
      ++tally_.skipped;
      problems_.setProblem(message::wrongLengthBefore, w.nameLine, message::wrongLengthAfter, {});
    }
    return false;
  }
  set.blockSum.startBlockSum(w.nameLine);
  satelliteCount_ = satelliteCount_ + 1.0f;
  // Both lines' sums in one pass: the checksums', and the fields' for the
  // block; and whether the set stands in the catalogues' own forms.
  const SetLines lines = checkSetLines(w.line1.data(), w.line2.data());
  const auto [sums1, sums2] = lines.sums;
  sums.fieldColumns = sums1.fields + sums2.fields;
  sums.forms = lines.standard ? FieldSums::Forms::standard : FieldSums::Forms::other;
  if (checksumCharacterOk(w.line1, sums1.checksum) && checksumCharacterOk(w.line2, sums2.checksum)) {
    set.satelliteName.replaceWith(w.nameLine.view().substr(0, shownNameLength));
  } else {
    ++tally_.flagged;
    problems_.setProblem(message::badChecksumBefore, w.nameLine, message::badChecksumAfter, {});
    set.satelliteName = concat(w.nameLine, Text(message::badChecksumMark));
  }
  return true;
}

}  // namespace tle
