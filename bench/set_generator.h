// Benchmark input: N distinct, valid three-line element sets (name line,
// line 1, line 2), made from five real sets of a 2018 catalogue.
//
// Set i (from 0) is base set i mod 5 with
//   - name line  "<base name> <i + 1>", cut to 24 characters;
//   - catalogue  columns 3-7 of both element lines, the same five characters:
//                1 + i for i < 99999 ("00001" ... "99999"), then cycling;
//   - element set number (line 1, columns 65-68) and revolution number
//                (line 2, columns 64-68) raised by the cycle, i / 99999,
//                so two sets with the same catalogue number still differ
//                in their element lines and not only in their names;
//   - checksum   (column 69 of both lines) recomputed: the sum, modulo 10,
//                of every digit's value and 1 for every "-" over columns
//                1-68.
//
//   setText(0, CatalogueRange::numeric, "\r\n") ->
//     "ISS (ZARYA) 1\r\n"
//     "1 00001U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9993\r\n"
//     "2 00001  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95615\r\n"
//
// Why the catalogue numbers cycle after 99999 by default: five digits are
// the form every reader of two-line sets takes, so the same file serves the
// converter and the libraries it is compared with. CatalogueRange::alpha5
// writes Alpha-5 numbers as well (1 + i up to 339999, "A0000" = 100000 ...
// "Z9999" = 339999, letters I and O left out, then cycling), for measuring
// that path: the converter takes a capital letter other than I and O and
// four digits as a catalogue number, so such a set is converted like any
// other.
//
// The same index always gives the same bytes; nothing here depends on the
// clock, the locale or the machine.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tle::bench {

struct BaseSet {
  std::string_view name;
  std::string_view line1;
  std::string_view line2;
};

// A low orbit, a negative first derivative, a geostationary orbit, a
// Molniya orbit (eccentricity 0.73, negative drag term) and a name with
// brackets and a "-".
inline constexpr std::array<BaseSet, 5> baseSets{{
    {"ISS (ZARYA)", "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992",
     "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614"},
    {"JPSS-1", "1 43013U 17073A   18020.90595486 -.00000036  00000-0  37063-5 0  9990",
     "2 43013  98.7126 321.4710 0000893  65.9680 294.1589 14.19549727  9015"},
    {"FENGYUN 4A", "1 41882U 16077A   18020.54120315 -.00000327  00000-0  00000-0 0  9999",
     "2 41882   0.0145  44.5627 0009553  80.5691 294.1905  1.00275283  4208"},
    {"MOLNIYA 1-53", "1 13070U 82015A   18019.33649993  .00000405  00000-0 -24669-3 0  9992",
     "2 13070  62.4528 108.1401 7349782 265.0722  44.8738  2.00563378262951"},
    {"IRIDIUM 73 [-]", "1 25344U 98032C   18020.80229184  .00000127  00000-0  28016-4 0  9996",
     "2 25344  86.4439 111.0246 0002762  87.2025 272.9496 14.49090389 38760"},
}};

enum class CatalogueRange { numeric, alpha5 };

inline constexpr long numericCatalogueCount = 99999;  // 00001 ... 99999
inline constexpr long alpha5CatalogueCount = 339999;  // 00001 ... Z9999
inline constexpr std::size_t elementLineLength = 69;
inline constexpr std::size_t maxNameLength = 24;

// The five catalogue characters of number (1 to 339999): zero-padded
// digits below 100000, above that a letter (A-Z without I and O) for the
// ten-thousands from 10 on, then four digits.
inline std::array<char, 5> catalogueField(long number) {
  static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  std::array<char, 5> field{};
  long low = number % 10000;
  for (int k = 4; k >= 1; --k) {
    field[static_cast<std::size_t>(k)] = static_cast<char>('0' + low % 10);
    low /= 10;
  }
  long high = number / 10000;  // 0 ... 33
  field[0] = high < 10 ? static_cast<char>('0' + high) : letters[static_cast<std::size_t>(high - 10)];
  return field;
}

// The checksum digit of an element line: columns 1-68, digits count their
// value, "-" counts 1, everything else 0; the sum modulo 10.
inline char lineChecksum(std::string_view line) {
  int sum = 0;
  for (std::size_t k = 0; k < 68 && k < line.size(); ++k) {
    char c = line[k];
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') sum += 1;
  }
  return static_cast<char>('0' + sum % 10);
}

// Writes value right-aligned into columns [first, first + width) (1-based)
// of line, blank-padded; value must fit.
inline void putRightAligned(std::string& line, std::size_t first, std::size_t width, long value) {
  for (std::size_t k = 0; k < width; ++k) {
    std::size_t at = first - 1 + width - 1 - k;
    if (k == 0 || value > 0) {
      line[at] = static_cast<char>('0' + value % 10);
      value /= 10;
    } else {
      line[at] = ' ';
    }
  }
}

inline long readColumns(std::string_view line, std::size_t first, std::size_t width) {
  long value = 0;
  for (std::size_t k = first - 1; k < first - 1 + width; ++k) {
    if (line[k] >= '0' && line[k] <= '9') value = value * 10 + (line[k] - '0');
  }
  return value;
}

// Appends set index (from 0), each of its three lines followed by lineEnd.
inline void appendSet(std::string& out, long index, CatalogueRange range, std::string_view lineEnd) {
  const BaseSet& base = baseSets[static_cast<std::size_t>(index) % baseSets.size()];
  long period = range == CatalogueRange::numeric ? numericCatalogueCount : alpha5CatalogueCount;
  long catalogue = 1 + index % period;
  long cycle = index / period;
  std::array<char, 5> field = catalogueField(catalogue);

  std::string name(base.name);
  name += ' ';
  name += std::to_string(index + 1);
  if (name.size() > maxNameLength) name.resize(maxNameLength);

  std::string line1(base.line1);
  std::string line2(base.line2);
  line1.replace(2, 5, field.data(), field.size());
  line2.replace(2, 5, field.data(), field.size());
  putRightAligned(line1, 65, 4, (readColumns(base.line1, 65, 4) + cycle) % 10000);
  putRightAligned(line2, 64, 5, (readColumns(base.line2, 64, 5) + cycle) % 100000);
  line1[68] = lineChecksum(line1);
  line2[68] = lineChecksum(line2);

  out += name;
  out += lineEnd;
  out += line1;
  out += lineEnd;
  out += line2;
  out += lineEnd;
}

inline std::string setText(long index, CatalogueRange range, std::string_view lineEnd) {
  std::string out;
  appendSet(out, index, range, lineEnd);
  return out;
}

}  // namespace tle::bench
