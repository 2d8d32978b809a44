// One object of an Orbit Mean-Elements Message (OMM) as its readers collect
// it: the texts of the keywords a two-line set carries, exactly as the
// document wrote them. Unknown keywords are not kept.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "textnum/copy_bytes.h"
#include "textnum/text.h"

namespace tle::omm {

enum class Keyword {
  objectName,
  objectId,
  epoch,
  meanMotion,
  eccentricity,
  inclination,
  raOfAscNode,
  argOfPericenter,
  meanAnomaly,
  ephemerisType,
  classificationType,
  noradCatId,
  elementSetNo,
  revAtEpoch,
  bstar,
  meanMotionDot,
  meanMotionDdot
};
inline constexpr std::size_t keywordCount = 17;

// The keyword a name stands for ("NORAD_CAT_ID"), if it is one of them.
// Inline: the readers ask it of every key.
inline std::optional<Keyword> keywordNamed(std::string_view name);
// The name of a keyword, as documents write it.
std::string_view keywordName(Keyword keyword);
// True for the keywords whose values are numbers (units may follow in KVN).
inline bool isNumeric(Keyword keyword) {
  return keyword != Keyword::objectName && keyword != Keyword::objectId && keyword != Keyword::epoch &&
         keyword != Keyword::classificationType;
}

struct OmmObject {
  // A value longer than this fits no column of a two-line set; it is kept
  // cut and marked, so that memory stays small whatever the document holds.
  static constexpr std::size_t maxValue = 255;

  // The value's text as far as it is kept.
  std::string_view value(Keyword keyword) const {
    const auto i = static_cast<std::size_t>(keyword);
    return {bytes[i].data(), lengths[i]};
  }

  std::array<std::array<char, maxValue>, keywordCount> bytes;  // the first lengths[i] hold the value
  std::array<std::uint16_t, keywordCount> lengths{};
  std::array<bool, keywordCount> present{};
  std::array<bool, keywordCount> tooLong{};
  // One object holds each keyword once. The first keyword the document
  // gives a second time, when there is one: such an object is two objects
  // run together (a KVN message without its CCSDS_OMM_VERS line, a JSON
  // member or an XML element written twice) and gives no two-line set.
  std::optional<Keyword> givenTwice;

  // The document gives `keyword` with `value`. Given a second time, the
  // keyword keeps its first value and the object is marked (givenTwice).
  inline void set(Keyword keyword, std::string_view value);
  // Appends to the value that the last set() began, as a value that
  // arrives in pieces (XML character data) does; nothing after a set()
  // that marked the object given twice.
  void append(Keyword keyword, std::string_view piece);
  // The keyword's value is `value` from now on, as if given once: for
  // objects made by hand.
  inline void replace(Keyword keyword, std::string_view value);
  // An object with no keyword given: the start of the next one.
  void clear();
  bool empty() const;

 private:
  bool appendsDropped_ = false;
};

// The keywords told apart by their length and one or two letters, then
// the whole name compared once, at a length the compiler knows.
inline std::optional<Keyword> keywordNamed(std::string_view name) {
  const char* n = name.data();
  auto named = [n]<std::size_t size>(Keyword k, const char(&text)[size]) -> std::optional<Keyword> {
    if (std::memcmp(n, text, size - 1) != 0) return std::nullopt;
    return k;
  };
  switch (name.size()) {
    case 5:
      if (n[0] == 'E') return named(Keyword::epoch, "EPOCH");
      return named(Keyword::bstar, "BSTAR");
    case 9:
      return named(Keyword::objectId, "OBJECT_ID");
    case 11:
      if (n[0] == 'O') return named(Keyword::objectName, "OBJECT_NAME");
      if (n[0] == 'M') return named(Keyword::meanMotion, "MEAN_MOTION");
      return named(Keyword::inclination, "INCLINATION");
    case 12:
      switch (n[0]) {
        case 'E':
          return named(Keyword::eccentricity, "ECCENTRICITY");
        case 'M':
          return named(Keyword::meanAnomaly, "MEAN_ANOMALY");
        case 'N':
          return named(Keyword::noradCatId, "NORAD_CAT_ID");
        default:
          return named(Keyword::revAtEpoch, "REV_AT_EPOCH");
      }
    case 14:
      if (n[0] == 'R') return named(Keyword::raOfAscNode, "RA_OF_ASC_NODE");
      if (n[1] == 'P') return named(Keyword::ephemerisType, "EPHEMERIS_TYPE");
      return named(Keyword::elementSetNo, "ELEMENT_SET_NO");
    case 15:
      return named(Keyword::meanMotionDot, "MEAN_MOTION_DOT");
    case 16:
      return named(Keyword::meanMotionDdot, "MEAN_MOTION_DDOT");
    case 17:
      return named(Keyword::argOfPericenter, "ARG_OF_PERICENTER");
    case 19:
      return named(Keyword::classificationType, "CLASSIFICATION_TYPE");
    default:
      return std::nullopt;
  }
}

// Inline: the readers set every value of every object.
void OmmObject::set(Keyword keyword, std::string_view value) {
  const auto i = static_cast<std::size_t>(keyword);
  appendsDropped_ = present[i];
  if (present[i]) {
    if (!givenTwice) givenTwice = keyword;
    return;
  }
  replace(keyword, value);
}

void OmmObject::replace(Keyword keyword, std::string_view value) {
  const auto i = static_cast<std::size_t>(keyword);
  const std::size_t kept = value.size() < maxValue ? value.size() : maxValue;
  copyBytes(bytes[i].data(), value.data(), kept);
  lengths[i] = static_cast<std::uint16_t>(kept);
  tooLong[i] = kept < value.size();
  present[i] = true;
}

// What the readers hand over for each object: the three lines of the
// two-line set it stands for, or, when it cannot be one, the name to show
// in the message that skips it, the keyword that is missing or bad, and
// what is wrong with its value (empty when it is missing).
struct ObjectLines {
  bool complete = false;
  Text nameLine;
  Text line1;
  Text line2;
  Keyword badKeyword = Keyword::objectName;
  std::string_view fault;
};

// Called once per object in the document's order, which may take its
// lines; returns false to stop reading.
using ObjectSink = std::function<bool(ObjectLines&&)>;

}  // namespace tle::omm
