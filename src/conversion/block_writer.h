// The element block: thirteen labelled lines and an empty line per set,
// CR LF line ends, written to "ORBEL.KEL" (file 2):
//
//   Satellite: ISS (ZARYA)
//   Catalog number: 25544
//   Epoch time:      105123.12345678
//   Element set:     999
//   Inclination:       51.6416 deg
//   RA of node:       247.4627 deg
//   Eccentricity:    0.0006703
//   Arg of perigee:   130.5360 deg
//   Mean anomaly:     325.0288 deg
//   Mean motion:   15.72125391 rev/day
//   Decay rate:    1.2341E-004 rev/day^2
//   Epoch rev:           56353
//   Checksum:              294
//
// ("Element set:" ends with the printed form's trailing blank.) A value
// that does not fit its picture is written as "%" and its free-format text.
#pragma once

#include <string_view>

#include "conversion/block_sum.h"
#include "conversion/element_fields.h"
#include "textnum/text.h"

namespace tle {

class FileTable;

// The bytes of one block, composed in one buffer: line 1 with the name
// and the twelve lines after it. A name of up to maxComposedName bytes
// (every name the scanner makes: 255 bytes and the checksum mark) is
// composed with the rest; a longer one is left out of line 1 and written
// on its own (nameLeftOut).
struct BlockBytes {
  static constexpr int maxComposedName = 400;
  static constexpr int capacity = 1344;
  char bytes[capacity];
  int length = 0;
  int nameAt = 0;  // where line 1's name stands, or would stand when left out
  bool nameLeftOut = false;
  std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
};

// Composes the block of one set and completes its checksum. The same bytes
// as the labels, blanks, values and line ends written one by one: values
// through their pictures, the element set in its printed form, the decay
// rate through "&". Raises nothing for the fields extractFields makes.
void composeBlock(const Text& satelliteName, const ElementFields& fields, BlockSum& sum, BlockBytes& out);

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
  char elementSet[16] = {};   // the element set's printed form
  int elementSetLength = 0;
};

// True, with `set` filled, when the window's element lines are such a set.
bool findStandardSet(const LineWindow& window, StandardSet& set);

// composeBlock for a standard set; fieldColumnSums as extractFields takes it.
void composeStandardBlock(const Text& satelliteName, const StandardSet& set, int fieldColumnSums, BlockSum& sum,
                          BlockBytes& out);

// Writes the block of one set and completes its checksum. The block may
// be kept with the blocks after it until the file table writes them
// (FileTable::gather); the file's bytes are then those of a write per
// block, also after a failure. A failure to write leaves the pieces
// written before it in the file.
void writeBlock(FileTable& files, int fileNumber, const Text& satelliteName, const ElementFields& fields,
                BlockSum& sum);
// The same for a standard set, composed by composeStandardBlock.
void writeStandardBlock(FileTable& files, int fileNumber, const Text& satelliteName, const StandardSet& set,
                        int fieldColumnSums, BlockSum& sum);

}  // namespace tle
