// The epoch of an element message as the 14 columns of a two-line set's
// epoch: the year's last two digits, the day of the year (3 digits) and 8
// decimals of a day, "YYDDD.DDDDDDDD".
//
// The epoch is ISO 8601 in UTC: "YYYY-MM-DDThh:mm:ss" or the day-of-year
// form "YYYY-DDDThh:mm:ss", with any number of fraction digits of a second
// (or none) and with or without a final "Z". The time of day is rounded to
// the nearest 1e-8 of a day, half to even; a day that rounds up to the next
// day carries over, also at the end of a year. Only years 1958 to 2057 have
// a two-digit form (57 reads as 2057), so other years give nothing.
//
//   "2020-10-13T04:52:48.472320"  -> "20287.20333880"
//   "2019-12-31T23:59:59.9999999Z" -> "20001.00000000"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tle::omm {

inline constexpr int firstEpochYear = 1958;
inline constexpr int lastEpochYear = 2057;

std::optional<std::string> epochColumns(std::string_view iso);
// The same written in place: epochWidth bytes at `out`; false for nothing.
inline constexpr std::size_t epochWidth = 14;
bool epochInto(std::string_view iso, char* out);

// Why a text gives no epoch columns: it is no date and time of the forms
// above (another form, "2016-04-17 12:16:35", a date alone, an offset such
// as "+00:00", a day or an hour that does not exist), or it is one, but of
// a year without a two-digit form.
enum class EpochReading { columns, notADateAndTime, outsideYears };
EpochReading readEpoch(std::string_view iso, char* out);
// The same by reading the text part by part, whatever its form: the
// reference. readEpoch reads the usual form, "YYYY-MM-DDThh:mm:ss" with or
// without a fraction and a "Z", at its fixed places, and passes any other
// text here.
EpochReading readEpochByParts(std::string_view iso, char* out);

}  // namespace tle::omm
