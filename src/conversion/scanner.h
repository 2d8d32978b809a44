// The two-line set scanner: finds each name line, line 1 ("1 ...") and
// line 2 ("2 ...") in the source file (fileNumber::source), checks the element lines'
// length and checksums (elements/line_layout.h), counts the accepted sets and reports problems
// on the screen in red.
//
// A window of three lines qualifies as a named set when line 1 begins
// "1 ", line 2 begins "2 ", and characters 3 to 7 of both are a catalogue
// number: a number other than zero, or an Alpha-5 number (a capital letter
// other than I and O and four digits, "A0001"). A window that does not
// qualify is first looked at as a set without a name line: its first two
// lines, when they are such a line 1 and line 2, form a set named by its
// catalogue text, and its third line starts the next window. Otherwise the
// window slides by one line.
//
// The scanner only reads. What it finds wrong with a set goes to the
// SetProblems the driver gives it, which writes what was gathered, shows
// the count and then the message; the sums that field extraction takes
// come out beside the set, in FieldSums.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/block_sum.h"
#include "elements/line_layout.h"
#include "textnum/text.h"

namespace tle {

class FileTable;

struct LineWindow {
  Text nameLine;
  Text line1;
  Text line2;
};

// True when the line is at least an element line long and its checksum
// column holds the checksum digit of the columns before it.
bool lineChecksumOk(std::string_view line);

// Characters 3 to 7 hold a catalogue number (not zero, or Alpha-5).
[[gnu::always_inline]] inline bool catalogueFieldOk(const Text& line);
// The same check by reading the field as a number, for every field that
// is not five digits.
bool catalogueFieldRead(const Text& line);
// catalogueFieldOk of a line of at least 7 bytes whose bytes from the
// third on are the low bytes of `fromThird` (read as a little-endian word).
[[gnu::always_inline]] inline bool catalogueWordOk(std::uint64_t fromThird, const Text& line);

// The first eight bytes of a text as a little-endian word: a text's
// readable bytes reach past its length (Text::readableBytes).
inline std::uint64_t firstEightBytes(const Text& line) {
  static_assert(Text::readableBytes >= 8);
  std::uint64_t word;
  std::memcpy(&word, line.data(), sizeof word);
  return word;
}

bool catalogueWordOk(std::uint64_t fromThird, const Text& line) {
  // Five digits read as a number other than zero exactly when one of them
  // is not "0"; any other field is read. Each of the five bytes is a digit
  // when its high half is 3 and adding 6 leaves it there. Inline, as the
  // scanner asks it of both element lines of every window.
  constexpr std::uint64_t fiveBytes = 0xFF'FFFF'FFFFu, highHalves = 0xF0'F0F0'F0F0u, threes = 0x30'3030'3030u;
  const std::uint64_t field = fromThird & fiveBytes;
  const bool digits = (field & highHalves) == threes && ((field + 0x06'0606'0606u) & highHalves) == threes;
  if (digits) return (field & 0x0F'0F0F'0F0Fu) != 0;
  return catalogueFieldRead(line);
}

bool catalogueFieldOk(const Text& line) {
  constexpr auto first = element_line::catalogue.first - 1;
  static_assert(first == 2 && element_line::catalogue.last() == 7);
  if (line.length() >= element_line::catalogue.last()) return catalogueWordOk(firstEightBytes(line) >> 8 * first, line);
  return catalogueFieldRead(line);
}

// The name a set's block shows: the first characters of its name line.
inline constexpr int shownNameLength = 14;

struct AcceptedSet {
  LineWindow window;
  Text satelliteName;
  BlockSum blockSum;
};

// Found with the line checksums of an accepted set, for its extraction:
// what the fields' columns of both lines add to the block checksum
// (extractFields takes it); -1 when not found.
struct FieldSums {
  int fieldColumns = -1;
  // Whether the lines have the catalogues' own forms (standard_set.h),
  // found in the same pass.
  enum class Forms : signed char { unknown, standard, other } forms = Forms::unknown;
};

// Where the scanner's problems go, in the order they are found. The
// receiver writes the blocks gathered before the set in question (should
// that write fail, no message of a later set is shown), shows the count of
// the sets before it, and shows the message: before, the name line and
// after, on red, followed by the reason when there is one (what a skipped
// object lacks).
class SetProblems {
 public:
  virtual ~SetProblems() = default;
  virtual void setProblem(std::string_view before, const Text& nameLine, std::string_view after,
                          std::string_view reason) = 0;
};

// What a scan passed over, for the summary at the end of a file. Counted
// where each message is shown, never on the way of an accepted set.
struct SetTally {
  std::uint64_t skipped = 0;         // "Checksum error NAME - next": a line of the wrong length
  std::uint64_t flagged = 0;         // "Checksum error in NAME - flagged": converted, marked in its name
  std::uint64_t cutOff = 0;          // a set begun in the file's last lines and cut off by its end
  std::uint64_t objectsSkipped = 0;  // an element message's objects that are no two-line set
  bool any() const { return skipped + flagged + cutOff + objectsSkipped != 0; }
};

// Scans the source file from its start; a new scanner for each file.
//
// A set cut off by the end of the file is never dropped without a word:
//   the last lines "ISS", "1 25544U 98067A   08264.5" (line 1 cut, or line
//   2 missing)                       -> "Incomplete elements ISS - cut off
//                                        by the end of the file", cutOff 1
//   the last set's line 2 shorter than an element line, nothing after it
//                                    -> the same row, cutOff 1 (not skipped)
// A name line alone at the end is no set: it may be any trailing text.
class Scanner {
 public:
  Scanner(FileTable& files, SetProblems& problems) : files_(files), problems_(problems) {}

  // The next accepted set, already counted; false at the end of the file.
  bool nextSet(AcceptedSet& set, FieldSums& sums);

  // An element message's object, as the lines of its two-line set, takes
  // the same checks as a window read from a file of two-line sets: true
  // when it is accepted (counted, into `set`).
  bool acceptObject(LineWindow window, AcceptedSet& set, FieldSums& sums);
  // An object that cannot be a two-line set: "Incomplete elements " + its
  // name + " - next" and what it lacks ("(no MEAN_MOTION)") in red, not
  // counted.
  void skipObject(const Text& name, std::string_view reason = {});
  // The sets accepted so far (a single, counted up by one).
  float satelliteCount() const { return satelliteCount_; }
  // The sets and objects passed over so far, and those flagged.
  const SetTally& tally() const { return tally_; }

 private:
  bool accept(AcceptedSet& set, FieldSums& sums);
  void fillWindow();
  bool readNamedSet(AcceptedSet& set);
  // At the end of the file, with the lines of the window left over. Out of
  // the way of the accepted sets, as every check of the end is.
  [[gnu::cold, gnu::noinline]] void endOfLines();
  [[gnu::cold, gnu::noinline]] bool endsWithWindow();

  FileTable& files_;
  SetProblems& problems_;
  float satelliteCount_ = 0;
  SetTally tally_;
  // While an element message's object is checked: it was not read from a
  // file of two-line sets, whose end could cut it off.
  bool objectAccepted_ = false;
  Text lines_[3];
  int lineCount_ = 0;
};

}  // namespace tle
