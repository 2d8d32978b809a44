// Benchmark input for element messages: the sets of set_generator.h (the
// same objects, index for index) as an OMM document in one form.
//
//   generate_omm FORM N FILE     FORM: csv, xml, json or kvn
//
// Each value is the text of its two-line column without its padding
// (" 51.6424" -> "51.6424", "0003646" -> ".0003646"); the epoch is written
// in ISO 8601 with six decimals of a second, which hold the epoch's eight
// decimals of a day exactly, so the blocks equal those of generate_sets'
// file of the same N.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "set_generator.h"

namespace {

// Cuts the blanks at both ends and keeps those inside. A column of blanks gives "0", so the result
// has at least one character, which main needs when it looks at number[0].
std::string trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "0";
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "18020.89808844" -> "2018-01-20T21:33:14.841216"
std::string isoEpoch(std::string_view columns) {
  int year = std::stoi(std::string(columns.substr(0, 2)));
  // Years 57 to 99 fall in the 1900s and 00 to 56 in the 2000s, so 18 becomes 2018.
  year += year < 57 ? 2000 : 1900;
  int day = std::stoi(std::string(columns.substr(2, 3)));
  const long long units = std::stoll(std::string(columns.substr(6, 8)));  // 1e-8 day
  // One unit is 86400 s / 10^8 = 864 microseconds, so whole numbers carry the time without
  // rounding: 89808844 units give 77594841216, that is 77594 s (21:33:14) and 841216 microseconds.
  // Even 99999999 units stay below 86400 s, so the date needs no carry.
  const long long micro = units * 864;                                    // 1e-6 s
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counts from 0 while day counts from 1: day 60 of a leap year ends as day 29 with month 1, 29
  // February. The day must lie within the year, or month would run past the table.
  int month = 0;
  while (day > days[month] + (month == 1 && isLeap(year))) day -= days[month] + (month == 1 && isLeap(year)), ++month;
  const long long seconds = micro / 1000000;
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%06lld", year, month + 1, day, seconds / 3600,
                seconds / 60 % 60, seconds % 60, micro % 1000000);
  return out;
}

// A letter's place in the list plus 10 gives the ten-thousands, so "A0000" is 100000 and "Z9999"
// is 339999. Plain digits lose their leading zeros, which JSON numbers may not have: "00001"
// becomes 1.
long catalogueNumber(std::string_view field) {
  static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  if (field[0] >= 'A')
    return (static_cast<long>(letters.find(field[0])) + 10) * 10000 + std::stol(std::string(field.substr(1)));
  return std::stol(std::string(field));
}

std::vector<std::pair<std::string, std::string>> objectValues(long index) {
  const std::string text = tle::bench::setText(index, tle::bench::CatalogueRange::numeric, "\n");
  const std::size_t a = text.find('\n'), b = text.find('\n', a + 1);
  const std::string name = text.substr(0, a), l1 = text.substr(a + 1, b - a - 1), l2 = text.substr(b + 1, 69);
  std::string dot = trimmed(l1.substr(33, 10));
  // Values are cut by position, counted from 0, because neighbours can touch: "2.00563378262951"
  // holds mean motion 2.00563378, revolution 26295 and checksum 1.
  return {{"OBJECT_NAME", name},
          {"EPOCH", isoEpoch(l1.substr(18, 14))},
          {"MEAN_MOTION", trimmed(l2.substr(52, 11))},
          {"ECCENTRICITY", "." + l2.substr(26, 7)},
          {"INCLINATION", trimmed(l2.substr(8, 8))},
          {"RA_OF_ASC_NODE", trimmed(l2.substr(17, 8))},
          {"ARG_OF_PERICENTER", trimmed(l2.substr(34, 8))},
          {"MEAN_ANOMALY", trimmed(l2.substr(43, 8))},
          {"NORAD_CAT_ID", std::to_string(catalogueNumber(l1.substr(2, 5)))},
          {"ELEMENT_SET_NO", trimmed(l1.substr(64, 4))},
          {"REV_AT_EPOCH", trimmed(l2.substr(63, 5))},
          {"MEAN_MOTION_DOT", dot}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate_omm csv|xml|json|kvn N FILE\n");
    return 2;
  }
  const std::string form = argv[1];
  const long count = std::atol(argv[2]);
  std::ofstream out(argv[3], std::ios::binary);
  std::string buffer;
  auto flush = [&] {
    out << buffer;
    buffer.clear();
  };
  if (form == "csv") {
    bool first = true;
    // Set 0 supplies the header; the rows fit under it because objectValues keeps one order of
    // keys. Nothing is quoted, so a base name must not hold a comma.
    for (const auto& [k, v] : objectValues(0)) buffer += (first ? "" : ",") + k, first = false;
    buffer += "\r\n";
  } else if (form == "xml") {
    buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm>\n";
  } else if (form == "json") {
    buffer += "[";
  } else if (form != "kvn") {
    std::fprintf(stderr, "generate_omm: unknown form %s\n", form.c_str());
    return 2;
  }
  for (long i = 0; i < count; ++i) {
    const auto values = objectValues(i);
    if (form == "csv") {
      bool first = true;
      for (const auto& [k, v] : values) buffer += (first ? "" : ",") + v, first = false;
      buffer += "\r\n";
    } else if (form == "xml") {
      buffer += "<omm><body><segment><data>";
      // Values go in unescaped, so a base name must not hold "&" or "<".
      for (const auto& [k, v] : values) buffer += "<" + k + ">" + v + "</" + k + ">";
      buffer += "</data></segment></body></omm>\n";
    } else if (form == "json") {
      buffer += i ? ",\n{" : "{";
      bool first = true;
      for (const auto& [k, v] : values) {
        const bool text = k == "OBJECT_NAME" || k == "EPOCH";
        std::string number = v;  // JSON numbers need a digit before the point
        if (number[0] == '.') number.insert(0, "0");
        // Searching back from position 0 tests the start alone: "-.00000036" becomes
        // "-0.00000036".
        if (number.rfind("-.", 0) == 0) number.insert(1, "0");
        buffer += std::string(first ? "" : ",") + "\"" + k + "\":" + (text ? "\"" + v + "\"" : number);
        first = false;
      }
      buffer += "}";
    } else {
      buffer += "CCSDS_OMM_VERS = 2.0\n";
      for (const auto& [k, v] : values) buffer += k + " = " + v + "\n";
      buffer += "\n";
    }
    // Writing out past 1 MiB keeps memory bounded however large N is.
    if (buffer.size() > 1 << 20) flush();
  }
  if (form == "xml") buffer += "</ndm>\n";
  if (form == "json") buffer += "]\n";
  // The remainder goes out before the stream is tested; a failed open also shows in that test.
  flush();
  return out ? 0 : 1;
}
