// An element message's object rendered as the three lines of the two-line
// set with the same values, so that from here on an object and a two-line
// set take one road (scanner checks, fields, block, block checksum).
//
// Each value is rounded half to even at its column's last place, from its
// decimal text:
//   name line     OBJECT_NAME as it stands (no blanks added or taken away)
//   columns 3-7   NORAD_CAT_ID, five digits with leading zeros; 100000 to
//                 339999 in the Alpha-5 form (a letter for the ten-thousands,
//                 I and O skipped: 100000 "A0000", 339999 "Z9999")
//   line 1 19-32  EPOCH (omm/epoch_text.h)
//   line 1 34-43  MEAN_MOTION_DOT, a sign or blank, a point, 8 digits
//   line 1 65 on  ELEMENT_SET_NO right-aligned, its last four digits, up to
//                 the checksum column
//   line 2 9-16, 18-25, 35-42, 44-51
//                 INCLINATION, RA_OF_ASC_NODE, ARG_OF_PERICENTER,
//                 MEAN_ANOMALY, 4 decimals
//   line 2 27-33  ECCENTRICITY, 7 digits without the point
//   line 2 53-63  MEAN_MOTION, 8 decimals
//   line 2 64 on  REV_AT_EPOCH right-aligned, its last five digits, up to
//                 the checksum column
// The other columns (classification, OBJECT_ID as the international
// designator, MEAN_MOTION_DDOT, BSTAR, EPHEMERIS_TYPE) are filled from their
// keywords when they are there and readable, as the usual defaults
// otherwise; the last column of both lines is the line's checksum digit
// (elements/line_layout.h holds every column).
//
// An object lacking one of the keywords above, or with a value that cannot
// be written in its columns (not a number, negative, too large, an epoch
// that is not a date and time or is outside 1958-2057, an eccentricity of
// 1 or more, a catalogue number of 0 or from 340000, a name holding a line
// end), gives an incomplete result whose name line is the text to show for
// it, with the first keyword that is missing or bad. The same holds for a
// BSTAR, MEAN_MOTION_DDOT or EPHEMERIS_TYPE that is there but cannot be
// written in its columns, and for an object that gives a keyword twice
// (OmmObject::givenTwice), which is named before anything else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "omm/omm_object.h"

namespace tle::omm {

// Each value's columns, written at `out`; false when the value cannot be
// written there. Each has two ways: the usual one reads a plain decimal
// text (an optional sign, digits and at most one point: "51.6424",
// "-.00000036", "25544", as messages write their numbers) straight into a
// 64-bit whole number at the column's last place, and passes any other
// text (an exponent, blanks around it, forty bytes or more) to the
// reference, which works every text through its Decimal (decimal_text.h).
// Way::reference takes the reference for every text, so that the tests
// hold the two against each other.
namespace columns {
enum class Way { usual, reference };
// INCLINATION, RA_OF_ASC_NODE, ARG_OF_PERICENTER, MEAN_ANOMALY: 4
// decimals right-aligned in 8 columns, not negative.
bool angle(std::string_view text, char* out, Way way = Way::usual);
// MEAN_MOTION: 8 decimals right-aligned in 11 columns, not negative.
bool meanMotion(std::string_view text, char* out, Way way = Way::usual);
// 7 digits without the point; below 1.
bool eccentricity(std::string_view text, char* out, Way way = Way::usual);
// A sign or blank, a point and 8 digits: " .00002489", "-.00000016".
bool derivative(std::string_view text, char* out, Way way = Way::usual);
// The last 4 (ELEMENT_SET_NO) or 5 (REV_AT_EPOCH) digits of a whole
// number, right-aligned.
bool elementSet(std::string_view text, char* out, Way way = Way::usual);
bool revolution(std::string_view text, char* out, Way way = Way::usual);
// Five digits with leading zeros, or Alpha-5 from 100000 to 339999.
bool catalogue(std::string_view text, char* out, Way way = Way::usual);
// One digit.
bool ephemerisType(std::string_view text, char* out, Way way = Way::usual);
// The exponent form of 8 columns: a sign or blank, five digits of a
// mantissa below 1, the exponent's sign and digit: "-22483-4" for
// -0.22483e-4. Zero and values below 1e-10 give " 00000-0"; false for a
// value of 1e9 or more. The reference way only.
bool exponent(std::string_view text, char* out);
}  // namespace columns

// The lines of the object; Way::reference renders every value, and sums
// the lines' checksums, the reference way.
ObjectLines twoLineSet(const OmmObject& object, columns::Way way = columns::Way::usual);

// What an incomplete object lacks, for the row that skips it:
// "(no MEAN_MOTION)", "(BSTAR: not a number)".
std::string skipReason(const ObjectLines& lines);

// The faults of a value (ObjectLines::fault).
namespace fault {
inline constexpr std::string_view tooLong = "too long";
inline constexpr std::string_view notANumber = "not a number";
inline constexpr std::string_view outOfRange = "out of range";
inline constexpr std::string_view notAnEpoch = "not a date and time of the form 2026-01-04T03:27:00.000";
inline constexpr std::string_view epochOutOfRange = "not a date from 1958 to 2057";
inline constexpr std::string_view givenTwice = "given twice";
inline constexpr std::string_view lineEnd = "a line end in it";
}  // namespace fault

// The five columns of a catalogue number text, or nothing.
std::optional<std::string> catalogueColumns(std::string_view text);

}  // namespace tle::omm
