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

#include "conversion/block_bytes.h"
#include "conversion/block_sum.h"
#include "conversion/element_fields.h"
#include "conversion/standard_set.h"
#include "textnum/text.h"

namespace tle {

class FileTable;

// Composes the block of one set and completes its checksum. The same bytes
// as the labels, blanks, values and line ends written one by one: values
// through their pictures, the element set in its printed form, the decay
// rate through "&". Raises nothing for the fields extractFields makes.
void composeBlock(const Text& satelliteName, const ElementFields& fields, BlockSum& sum, BlockBytes& out);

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
