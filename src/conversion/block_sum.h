// The block checksum: a digit sum over the texts of a set's fields, in
// which "-" counts 1, "+" counts 2 and the digits 1 to 9 their value;
// every other byte adds nothing. A block adds a constant 2 as well.
//
//   "NOAA 15" -> 6     "SAT+1" -> 3     "-1.2339E-005" -> 25
//
// The same digit sums over chosen columns of a line serve the fields that
// stand in their line unchanged, and the line checksum ("+" counting 0).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "elements/line_layout.h"
#include "textnum/fast_paths.h"
#include "textnum/number_text.h"
#include "textnum/text.h"

namespace tle {

struct BlockSum {
  std::int16_t blockSum = 0;

  // Starts the sum of a set with its whole name line as read.
  void startBlockSum(std::string_view nameLine) {
    blockSum = 0;
    addText(nameLine);
  }
  void startBlockSum(const char* nameLine) { startBlockSum(std::string_view(nameLine)); }
  // The same, a name line of up to sixteen bytes read in one piece.
  void startBlockSum(const Text& nameLine) {
    static_assert(Text::readableBytes >= 16);
    blockSum = 0;
    if (nameLine.length() <= 16) {
      addShortText(nameLine.data(), nameLine.length());
    } else {
      addText(nameLine.view());
    }
  }
  void addText(std::string_view text);
  // addText of the first `length` (at most 16) of sixteen readable,
  // initialised bytes at `bytes`: the bytes after them are read and add
  // nothing.
  void addShortText(const char* bytes, int length);
  // What the string form of the digits adds (the free-format text that
  // layoutFree makes of them, without its trailing blank): the same as
  // addText of that text, without forming it. The point, the "E" and the
  // zeros that the layout trims add nothing, so the digits add their own
  // values, the sign and the exponent's sign and digits theirs.
  void addStringForm(const DecimalDigits& digits);
  // The same from the digits' whole number (below 10^17), without writing
  // them: its digit sum.
  void addStringForm(const WholeDigits& digits);
  // The same by writing the string form out and summing its bytes one by
  // one: the reference of both (fast_paths.h).
  void addStringFormByText(const DecimalDigits& digits);
  void addConstant(int value) { blockSum = static_cast<std::int16_t>(blockSum + value); }
};

// What one byte adds to a block checksum: the value that reading the single
// byte as a number gives (a digit itself, every other byte zero), with "-"
// counting 1 and "+" counting 2.
constexpr int blockSumValue(unsigned char byte) {
  if (byte == '-') return 1;
  if (byte == '+') return 2;
  if (byte >= '1' && byte <= '9') return byte - '0';
  return 0;
}

// The sum of the decimal digits of n, below 10^17.
int wholeDigitSum(std::uint64_t n);

// Columns 1 to 80 of a line, each kept (0xFF) or left out (0).
struct LineColumns {
  static constexpr int width = 80;
  alignas(16) unsigned char keep[width] = {};
};

// The columns of the given ranges, first and last column of each (1-based).
constexpr LineColumns columnsOf(std::initializer_list<std::pair<int, int>> ranges) {
  LineColumns columns;
  for (const auto& [first, last] : ranges)
    for (int c = first; c <= last; ++c) columns.keep[c - 1] = 0xFF;
  return columns;
}

// The digit sum of the kept columns the line has (a shorter line adds only
// its own bytes, as a slice of it clipped at its end would): the digits 1
// to 9 their value, "-" 1, "+" plusValue (2 in a block checksum, 0 in a
// line checksum), every other byte nothing. One byte at a time: the
// reference the wide sums are held to.
int columnDigitSum(std::string_view line, const LineColumns& columns, int plusValue);

// The columns of the given fields of the element line.
constexpr LineColumns fieldColumnsOf(std::initializer_list<element_line::Field> fields) {
  LineColumns columns;
  for (const element_line::Field& field : fields)
    for (int c = field.first; c <= field.last(); ++c) columns.keep[c - 1] = 0xFF;
  return columns;
}

// The columns of the fields whose texts the block checksum takes as they
// stand in their line (the catalogue number, epoch, element set; the
// inclination, node, perigee, anomaly, motion and revolution).
inline constexpr LineColumns line1FieldColumns =
    fieldColumnsOf({element_line::catalogue, element_line::epoch, element_line::elementSet});
inline constexpr LineColumns line2FieldColumns =
    fieldColumnsOf({element_line::inclination, element_line::node, element_line::perigee, element_line::anomaly,
                    element_line::motion, element_line::revolution});
static_assert(element_line::summedColumns <= LineColumns::width);

// Both digit sums of an element line in one pass: the line checksum's
// (checksumDigitSum) and the block checksum's over the kept columns of
// `fields`, all of them among the summed columns (widthDigitSum). `bytes`
// holds a whole element line (element_line::length bytes); no byte after
// it is read.
struct LineDigitSums {
  int checksum = 0;
  int fields = 0;
};
LineDigitSums lineDigitSums(const char* bytes, const LineColumns& fields);
// The two wide sums lineDigitSums picks from (sixteen bytes at a time, and
// thirty-two where the processor has AVX2), for the tests; both are
// lineDigitSumsOneByOne in a portable build. lineDigitSumsBy32 may only be
// called when wideLineSums() is true.
LineDigitSums lineDigitSumsBy16(const char* bytes, const LineColumns& fields);
LineDigitSums lineDigitSumsBy32(const char* bytes, const LineColumns& fields);
bool wideLineSums();

namespace line_sums {
extern const bool wide;  // wideLineSums(), found once at the start
}

// lineDigitSums of both element lines of a set, each with its fields'
// columns (line1FieldColumns, line2FieldColumns), in one pass where the
// processor has AVX2.
struct SetLineSums {
  LineDigitSums line1;
  LineDigitSums line2;
};
inline SetLineSums setLineSums(const char* line1, const char* line2);
// Its two wide forms, as lineDigitSumsBy16 and lineDigitSumsBy32.
SetLineSums setLineSumsBy16(const char* line1, const char* line2);
SetLineSums setLineSumsBy32(const char* line1, const char* line2);

// The line checksum's digit sum ("+" 0) of the summed columns of a line of
// at least element_line::length bytes: columnDigitSum of those columns, in
// five pieces of sixteen that read no byte past the line.
int checksumDigitSum(std::string_view line);

// The block checksum's digit sum ("+" 2) of the kept columns of a line
// given as all its LineColumns::width columns, those past its end zeros
// (which add nothing): columnDigitSum of the line, in five pieces of
// sixteen and nothing else.
int widthDigitSum(const char* columns, const LineColumns& kept);

// The one-by-one twins of the sums above, compiled in every build: the
// sums above where the wide paths are left out (textnum/wide_bytes.h), and
// what the tests hold the wide ones to.
int shortTextSumOneByOne(const char* bytes, int length);
int checksumDigitSumOneByOne(std::string_view line);
LineDigitSums lineDigitSumsOneByOne(const char* line, const LineColumns& fields);
int widthDigitSumOneByOne(const char* columns, const LineColumns& kept);

SetLineSums setLineSums(const char* line1, const char* line2) {
  if (fast_paths::references) [[unlikely]]
    return {lineDigitSumsOneByOne(line1, line1FieldColumns), lineDigitSumsOneByOne(line2, line2FieldColumns)};
  return line_sums::wide ? setLineSumsBy32(line1, line2) : setLineSumsBy16(line1, line2);
}

}  // namespace tle
