// The sets in the catalogues' own form, whose block is composed straight
// from their two element lines.
#pragma once

#include <string_view>

#include "conversion/block_bytes.h"
#include "conversion/block_sum.h"
#include "conversion/scanner.h"
#include "textnum/text.h"

namespace tle {

// A set whose every field the block shows stands in the form the
// catalogues publish, with the two element lines whole
// (element_line::length):
//
//   epoch          "18020.89808844"   five digits, a point, eight digits
//   decay rate     " .00002078"       a blank or "-", a point, eight digits
//   element set    " 999"             blanks, then digits, not all "0"
//   inclination,   " 51.6424"         three digits, the first two of them
//   node, perigee,                    may be leading blanks, a point, four
//   anomaly                           digits
//   eccentricity   "0003646"          seven digits, not all "0"
//   mean motion    "15.54190080"      two digits (the first may be a
//                                     blank), a point, eight digits
//   revolution     " 9561"            blanks, then digits, not all "0"
//
// and an angle or mean motion below 1 has a digit other than "0" among
// its first two decimals. Each such field's block line comes from its text
// (picture_from_text.h, printedFormOfWholeText), no value overflows and
// nothing is raised, so the block is composed straight from the lines:
// the same bytes and the same checksum as composeBlock of extractFields
// (the tests and bench/compare_paths hold the two to each other).
struct StandardSet {
  const char* line1 = nullptr;
  const char* line2 = nullptr;
  bool centuryAdded = false;  // an epoch year of 57 or below (20xx)
  char elementSet[16] = {};   // the element set's printed form from elementSetFirst
  int elementSetFirst = 0;
  int elementSetLength = 0;
};

// True, with `set` filled, when the window's element lines are such a set;
// their forms taken from `found` when the scanner found them.
bool findStandardSet(const LineWindow& window, const FieldSums& found, StandardSet& set);
bool findStandardSet(const LineWindow& window, StandardSet& set);

// What the scanner asks of two whole element lines (element_line::length
// bytes each): both lines' digit sums (setLineSums) and whether they have
// the forms above (hasStandardForms). In one pass of 32 bytes at a time
// where the processor has AVX2 (checkSetLinesBy32, which may only be
// called when line_sums::wide); else the two one after the other, the
// reference (checkSetLinesApart).
struct SetLines {
  SetLineSums sums;
  bool standard = false;
};
SetLines checkSetLines(const char* line1, const char* line2);
SetLines checkSetLinesBy32(const char* line1, const char* line2);
SetLines checkSetLinesApart(const char* line1, const char* line2);

// Whether two whole element lines have the forms above: sixteen bytes at a
// time against the forms' classes of bytes where the processor allows,
// and the one-by-one twin that holds to the rules by the classes of each
// column (line_classes.h); the tests hold the two to each other.
bool hasStandardForms(const char* line1, const char* line2);
bool hasStandardFormsByClasses(const char* line1, const char* line2);

// composeBlock for a standard set; fieldColumnSums as extractFields takes it.
void composeStandardBlock(const Text& satelliteName, const StandardSet& set, int fieldColumnSums, BlockSum& sum,
                          BlockBytes& out);

// The same block, its name `name` (of at most BlockBytes::maxComposedName
// bytes), at `out` (room for BlockBytes::capacity); the count of bytes
// written.
int composeStandardBlockAt(char* out, std::string_view name, const StandardSet& set, int fieldColumnSums,
                           BlockSum& sum);

}  // namespace tle
