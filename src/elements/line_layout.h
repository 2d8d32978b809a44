// The element line of a two-line set, in one table: its length, the place
// of its checksum digit and the rule that digit follows, and where each of
// the eleven fields the block shows stands.
//
//   1 25544U 98067A   05123.12345678  .00012341  00000-0  99999-4 0  9990
//   2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537
//
// Line 1 holds the catalogue number (columns 3-7), the epoch (19-32), the
// decay rate (34-43) and the element set (65-68); line 2 the catalogue
// number again, the inclination (9-16), node (18-25), eccentricity
// (27-33), perigee (35-42), anomaly (44-51), motion (53-63) and revolution
// (64-68). Column 69 of each line is its checksum digit: the last decimal
// digit of the sum of columns 1 to 68, each digit its value, "-" 1, every
// other byte nothing.
//
// Everything that reads or writes an element line (the scanner's checks,
// field extraction, the block checksum, the lines of an element message)
// takes its columns from here.
#pragma once

namespace tle::element_line {

// A field's place: its line (1 or 2), first column (from 1) and width.
struct Field {
  int line;
  int first;
  int width;
  constexpr int last() const { return first + width - 1; }
};

inline constexpr Field catalogue{1, 3, 5};  // the same columns on line 2
inline constexpr Field epoch{1, 19, 14};
inline constexpr Field decay{1, 34, 10};
inline constexpr Field elementSet{1, 65, 4};
inline constexpr Field inclination{2, 9, 8};
inline constexpr Field node{2, 18, 8};
inline constexpr Field eccentricity{2, 27, 7};
inline constexpr Field perigee{2, 35, 8};
inline constexpr Field anomaly{2, 44, 8};
inline constexpr Field motion{2, 53, 11};
inline constexpr Field revolution{2, 64, 5};

// An element line is exactly this long; its last column is the checksum
// digit, over the columns before it.
inline constexpr int length = 69;
inline constexpr int checksumColumn = length;
inline constexpr int summedColumns = checksumColumn - 1;  // columns 1 to 68

// What one byte adds to the line checksum: a digit its value, "-" 1,
// every other byte (the "+" as well) nothing.
constexpr int checksumValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  return byte == '-' ? 1 : 0;
}

// The checksum digit of a sum of checksum values.
constexpr char checksumDigit(int sum) { return static_cast<char>('0' + sum % 10); }

// Every field ends on or before the last summed column.
static_assert(catalogue.last() <= summedColumns && epoch.last() <= summedColumns && decay.last() <= summedColumns &&
              elementSet.last() == summedColumns && revolution.last() == summedColumns &&
              motion.last() < revolution.first);

}  // namespace tle::element_line
