#include "omm/epoch_text.h"

#include <cstdint>
#include <cstring>

#include "textnum/fast_paths.h"
#include "textnum/number_text.h"

namespace tle::omm {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int daysInYear(int year) { return isLeap(year) ? 366 : 365; }

int daysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads exactly n digits at text[at...] as a number and moves past them.
bool digits(std::string_view text, std::size_t& at, std::size_t n, int& out) {
  if (at + n > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  at += n;
  return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// The last `width` digits of `value` at `out`, leading zeros included.
void putDigits(char* out, std::uint64_t value, int width) {
  int i = width;
  for (; i >= 2; i -= 2, value /= 100) std::memcpy(out + i - 2, digitPairs + 2 * (value % 100), 2);
  if (i == 1) out[0] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<std::string> epochColumns(std::string_view iso) {
  char out[epochWidth];
  if (!epochInto(iso, out)) return std::nullopt;
  return std::string(out, epochWidth);
}

bool epochInto(std::string_view iso, char* out) { return readEpoch(iso, out) == EpochReading::columns; }

namespace {

// The day of the year before the first of each month, in a common year.
constexpr int daysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The columns of a day and a time of day in seconds and seven decimals of
// a second: the time rounded to 1e-8 day, carried into the next day or
// year, and the year's range checked.
EpochReading columnsOf(int year, int day, int secondOfDay, std::uint64_t fraction, char* out) {
  // Units of 1e-8 day: seconds x 1e8 / 86400 = (seconds x 1e7) x 1e6 / 8.64e9.
  const std::uint64_t tenMillionths = static_cast<std::uint64_t>(secondOfDay) * 10000000u + fraction;
  const std::uint64_t numerator = tenMillionths * 1000000u;
  constexpr std::uint64_t denominator = 8640000000u;
  std::uint64_t units = numerator / denominator;
  const std::uint64_t remainder = numerator % denominator;
  if (2 * remainder > denominator || (2 * remainder == denominator && units % 2 == 1)) ++units;
  constexpr std::uint64_t unitsPerDay = 100000000u;
  while (units >= unitsPerDay) {  // rounded up into the next day (or a leap second past it)
    units -= unitsPerDay;
    if (++day > daysInYear(year)) day = 1, ++year;
  }
  if (year < firstEpochYear || year > lastEpochYear) return EpochReading::outsideYears;

  putDigits(out, static_cast<std::uint64_t>(year % 100), 2);
  putDigits(out + 2, static_cast<std::uint64_t>(day), 3);
  out[5] = '.';
  putDigits(out + 6, units, 8);
  return EpochReading::columns;
}

// The usual form at fixed places, "YYYY-MM-DDThh:mm:ss", then a point and
// digits or nothing, then "Z" or nothing; false for any other text, which
// readEpochByParts then reads.
bool usualEpoch(std::string_view iso, char* out, EpochReading& reading) {
  const std::size_t size = iso.size();
  if (size < 19) return false;
  const char* t = iso.data();
  auto d = [t](std::size_t i) { return static_cast<unsigned>(t[i] - '0'); };
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (d(i) > 9) return false;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  std::size_t end = size;
  if (t[end - 1] == 'Z') --end;
  std::uint64_t fraction = 0;  // seven decimals of a second, as readEpochByParts takes them
  if (end > 19) {
    if (t[19] != '.' || end == 20) return false;
    bool more = false;
    for (std::size_t i = 20; i < end; ++i) {
      if (d(i) > 9) return false;
      if (i < 26) {
        fraction = fraction * 10 + d(i);
      } else {
        more |= t[i] != '0';
      }
    }
    for (std::size_t i = end; i < 26; ++i) fraction *= 10;
    fraction = fraction * 10 + (more ? 1 : 0);
  }
  const int year = static_cast<int>(d(0) * 1000 + d(1) * 100 + d(2) * 10 + d(3));
  const int month = static_cast<int>(d(5) * 10 + d(6)), dayOfMonth = static_cast<int>(d(8) * 10 + d(9));
  const int hour = static_cast<int>(d(11) * 10 + d(12)), minute = static_cast<int>(d(14) * 10 + d(15)),
            second = static_cast<int>(d(17) * 10 + d(18));
  if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    reading = EpochReading::notADateAndTime;
    return true;
  }
  const int day = daysBefore[month - 1] + (month > 2 && isLeap(year) ? 1 : 0) + dayOfMonth;
  reading = columnsOf(year, day, (hour * 60 + minute) * 60 + second, fraction, out);
  return true;
}

}  // namespace

EpochReading readEpoch(std::string_view iso, char* out) {
  if (EpochReading reading; !fast_paths::references && usualEpoch(iso, out, reading)) return reading;
  return readEpochByParts(iso, out);
}

EpochReading readEpochByParts(std::string_view iso, char* out) {
  constexpr EpochReading notADateAndTime = EpochReading::notADateAndTime;
  while (!iso.empty() && (iso.front() == ' ' || iso.front() == '\t')) iso.remove_prefix(1);
  while (!iso.empty() && (iso.back() == ' ' || iso.back() == '\t' || iso.back() == '\r' || iso.back() == '\n'))
    iso.remove_suffix(1);
  if (!iso.empty() && iso.back() == 'Z') iso.remove_suffix(1);

  std::size_t at = 0;
  int year = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(iso, at, 4, year) || !expect(iso, at, '-')) return notADateAndTime;
  const std::size_t dash = iso.find('-', at);
  const std::size_t tee = iso.find('T', at);
  if (dash != std::string_view::npos && dash < tee) {  // YYYY-MM-DD
    int month = 0, dayOfMonth = 0;
    if (!digits(iso, at, 2, month) || !expect(iso, at, '-') || !digits(iso, at, 2, dayOfMonth)) return notADateAndTime;
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month)) return notADateAndTime;
    for (int m = 1; m < month; ++m) day += daysInMonth(year, m);
    day += dayOfMonth;
  } else {  // YYYY-DDD
    if (!digits(iso, at, 3, day) || day < 1 || day > daysInYear(year)) return notADateAndTime;
  }
  if (!expect(iso, at, 'T') || !digits(iso, at, 2, hour) || !expect(iso, at, ':') || !digits(iso, at, 2, minute) ||
      !expect(iso, at, ':') || !digits(iso, at, 2, second))
    return notADateAndTime;
  if (hour > 23 || minute > 59 || second > 60) return notADateAndTime;  // 60: a leap second

  // Every boundary of the rounding (a multiple of half of 1e-8 day, 0.000432
  // s) has at most six decimals of a second, so the seventh place need only
  // tell whether anything follows the sixth.
  std::uint64_t fraction = 0;  // seven decimals of a second
  if (at < iso.size() && iso[at] == '.') {
    ++at;
    int place = 0;
    bool more = false;
    const std::size_t first = at;
    for (; at < iso.size() && iso[at] >= '0' && iso[at] <= '9'; ++at, ++place) {
      if (place < 6) {
        fraction = fraction * 10 + static_cast<std::uint64_t>(iso[at] - '0');
      } else if (iso[at] != '0') {
        more = true;
      }
    }
    if (at == first) return notADateAndTime;
    for (; place < 6; ++place) fraction *= 10;
    fraction = fraction * 10 + (more ? 1 : 0);
  }
  if (at != iso.size()) return notADateAndTime;

  return columnsOf(year, day, (hour * 60 + minute) * 60 + second, fraction, out);
}

}  // namespace tle::omm
