// Element messages made for the tests: one object as its keywords and
// value texts, written in any of the four forms, and files of many
// megabytes written piece by piece, so that the test never holds them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Clang answers through __has_feature. The question sits in a nested #if because a preprocessor
// without that macro could not parse the call on the same line as the defined test.
#define TLE_DOCUMENTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC sets its own macro for the address sanitizer. If both branches apply, the second definition
// is identical, which the language allows.
#define TLE_DOCUMENTS_SANITIZED 1
#endif

namespace tle::testing::documents {

// Under the sanitizers the program's memory is mostly theirs: peak memory
// is then not checked.
inline bool memoryMeasured() {
#ifdef TLE_DOCUMENTS_SANITIZED
  return false;
#else
  // Setting the variable to anything, even an empty text, turns the memory check off.
  return std::getenv("TLE_SANITIZED") == nullptr;
#endif
}

enum class Form { csv, xml, json, kvn };
inline const char* formName(Form f) {
  switch (f) {
    case Form::csv:
      return "csv";
    case Form::xml:
      return "xml";
    case Form::json:
      return "json";
    case Form::kvn:
      return "kvn";
  }
  return "";
}
inline constexpr Form allForms[] = {Form::csv, Form::xml, Form::json, Form::kvn};

using Object = std::vector<std::pair<std::string, std::string>>;  // keyword, value text

// Vanguard 1 (1958-002B), as Celestrak publishes it, under another name.
inline Object vanguard(const std::string& name) {
  // The order of the pairs is the order in which they are written. In CSV the header comes from
  // the first object alone, so objects of one document need the same keywords in the same order.
  return {{"OBJECT_NAME", name},          {"OBJECT_ID", "1958-002B"},        {"EPOCH", "2020-10-13T04:52:48.472320"},
          {"MEAN_MOTION", "10.84869164"}, {"ECCENTRICITY", "0.1845686"},     {"INCLINATION", "34.2443"},
          {"RA_OF_ASC_NODE", "225.5254"}, {"ARG_OF_PERICENTER", "162.2516"}, {"MEAN_ANOMALY", "205.2356"},
          {"EPHEMERIS_TYPE", "0"},        {"CLASSIFICATION_TYPE", "U"},      {"NORAD_CAT_ID", "5"},
          {"ELEMENT_SET_NO", "999"},      {"REV_AT_EPOCH", "21814"},         {"BSTAR", "-0.22483E-4"},
          {"MEAN_MOTION_DOT", "-1.6E-7"}, {"MEAN_MOTION_DDOT", "0"}};
}

// These are the 17 keywords of vanguard less the four that jsonValue always quotes. A new keyword
// may need a change in both places.
inline const std::vector<std::string> numericKeywords = {
    "MEAN_MOTION",  "ECCENTRICITY",    "INCLINATION",     "RA_OF_ASC_NODE", "ARG_OF_PERICENTER",
    "MEAN_ANOMALY", "EPHEMERIS_TYPE",  "NORAD_CAT_ID",    "ELEMENT_SET_NO", "REV_AT_EPOCH",
    "BSTAR",        "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

// Works on its own copy, so the caller's object stays as it was. A keyword that the object lacks
// is not added: the copy then comes back unchanged.
inline Object with(Object o, const std::string& key, const std::string& value) {
  for (auto& [k, v] : o)
    if (k == key) v = value;
  return o;
}

// Follows the JSON grammar for the whole text: "-0.22483E-4" matches, while ".5", "+1" and "00005"
// do not.
inline bool isJsonNumber(const std::string& text) {
  static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
  return std::regex_match(text, number);
}

// Quotes are added when the value holds a comma, a quote or a line end, and inner quotes are
// doubled: a"b becomes "a""b".
inline std::string csvField(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A value goes in bare if its keyword is not one of the four text ones and it is a valid JSON
// number. So NORAD_CAT_ID 5 stays 5, but A0001 or 00005 is quoted, which keeps the document
// parseable. An object named 12345 is quoted too.
inline std::string jsonValue(const std::string& key, const std::string& v) {
  if (key != "OBJECT_NAME" && key != "OBJECT_ID" && key != "EPOCH" && key != "CLASSIFICATION_TYPE" && isJsonNumber(v))
    return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The document's text before, for and after each object.
struct Frame {
  std::string head, object, tail;
};

inline std::string objectText(Form form, const Object& o, bool first) {
  std::string out;
  switch (form) {
    case Form::csv:
      for (std::size_t i = 0; i < o.size(); ++i) out += (i ? "," : "") + csvField(o[i].second);
      return out + "\r\n";
    case Form::xml:
      out = "<omm id=\"CCSDS_OMM_VERS\" version=\"2.0\"><body><segment><data>";
      // Values are written as they stand, so one containing & or < must arrive already escaped if
      // the XML is to be well formed.
      for (const auto& [k, v] : o) out += "<" + k + ">" + v + "</" + k + ">";
      return out + "</data></segment></body></omm>\n";
    case Form::json:
      // The comma goes before an object rather than after it, so an object's text does not depend
      // on whether another follows. A text made with first false can therefore be repeated as a
      // Piece.
      out = first ? "{" : ",{";
      for (std::size_t i = 0; i < o.size(); ++i)
        out += (i ? "," : "") + ("\"" + o[i].first + "\":") + jsonValue(o[i].first, o[i].second);
      return out + "}\n";
    case Form::kvn:
      out = "CCSDS_OMM_VERS = 2.0\n";
      for (const auto& [k, v] : o) out += k + " = " + v + "\n";
      return out + "\n";
  }
  return out;
}

inline std::string head(Form form, const Object& first) {
  switch (form) {
    case Form::csv: {
      std::string h;
      for (std::size_t i = 0; i < first.size(); ++i) h += (i ? "," : "") + first[i].first;
      return h + "\r\n";
    }
    case Form::xml:
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm>\n";
    case Form::json:
      return "[\n";
    case Form::kvn:
      return "";
  }
  return "";
}

inline std::string tail(Form form) {
  switch (form) {
    case Form::xml:
      return "</ndm>\n";
    case Form::json:
      return "]\n";
    default:
      return "";
  }
}

// The whole document of these objects (all with the keywords of the first).
inline std::string document(Form form, const std::vector<Object>& objects) {
  // The list must not be empty, since the head is made from its first object.
  std::string out = head(form, objects.front());
  for (std::size_t i = 0; i < objects.size(); ++i) out += objectText(form, objects[i], i == 0);
  return out + tail(form);
}

// A file written from pieces, each a text repeated `times` times.
struct Piece {
  std::string text;
  long long times = 1;
};

// Replaces an existing file. A piece written once goes straight out; a repeated one is held as a
// block of roughly a megabyte, however large the file grows.
inline void writePieces(const std::string& path, const std::vector<Piece>& pieces) {
  std::ofstream out(path, std::ios::binary);
  for (const Piece& p : pieces) {
    if (p.times == 1) {
      out << p.text;
      continue;
    }
    // Repeated in blocks of about a megabyte.
    std::string block;
    // For a text of 500 bytes this gives 2097 copies per block, so 5000 repeats become two blocks
    // and 806 single writes. The inner limit avoids dividing by zero for an empty text, and the
    // outer one keeps at least one copy when the text exceeds a megabyte, without which the loop
    // below would never end.
    long long perBlock =
        std::max<long long>(1, (1 << 20) / static_cast<long long>(std::max<std::size_t>(1, p.text.size())));
    for (long long i = 0; i < perBlock; ++i) block += p.text;
    long long left = p.times;
    while (left >= perBlock) {
      out << block;
      left -= perBlock;
    }
    for (; left > 0; --left) out << p.text;
  }
}

}  // namespace tle::testing::documents
