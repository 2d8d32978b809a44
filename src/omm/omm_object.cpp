#include "omm/omm_object.h"

#include <algorithm>
#include <cstring>

namespace tle::omm {

namespace {

constexpr std::array<std::string_view, keywordCount> names = {
    "OBJECT_NAME",    "OBJECT_ID",         "EPOCH",        "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO", "REV_AT_EPOCH",      "BSTAR",        "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

std::size_t index(Keyword keyword) { return static_cast<std::size_t>(keyword); }

}  // namespace

// The keywords told apart by their length and one or two letters, then
// the whole name compared once.
std::optional<Keyword> keywordNamed(std::string_view name) {
  if (name.size() < 5) return std::nullopt;
  Keyword k;
  switch (name.size()) {
    case 5:
      if (name[0] == 'E') {
        k = Keyword::epoch;
      } else if (name[0] == 'B') {
        k = Keyword::bstar;
      } else {
        return std::nullopt;
      }
      break;
    case 9:
      k = Keyword::objectId;
      break;
    case 11:
      if (name[0] == 'O') {
        k = Keyword::objectName;
      } else if (name[0] == 'M') {
        k = Keyword::meanMotion;
      } else if (name[0] == 'I') {
        k = Keyword::inclination;
      } else {
        return std::nullopt;
      }
      break;
    case 12:
      switch (name[0]) {
        case 'E':
          k = Keyword::eccentricity;
          break;
        case 'M':
          k = Keyword::meanAnomaly;
          break;
        case 'N':
          k = Keyword::noradCatId;
          break;
        case 'R':
          k = Keyword::revAtEpoch;
          break;
        default:
          return std::nullopt;
      }
      break;
    case 14:
      if (name[0] == 'R') {
        k = Keyword::raOfAscNode;
      } else if (name[1] == 'P') {
        k = Keyword::ephemerisType;
      } else if (name[1] == 'L') {
        k = Keyword::elementSetNo;
      } else {
        return std::nullopt;
      }
      break;
    case 15:
      k = Keyword::meanMotionDot;
      break;
    case 16:
      k = Keyword::meanMotionDdot;
      break;
    case 17:
      k = Keyword::argOfPericenter;
      break;
    case 19:
      k = Keyword::classificationType;
      break;
    default:
      return std::nullopt;
  }
  if (name != names[index(k)]) return std::nullopt;
  return k;
}

std::string_view keywordName(Keyword keyword) { return names[index(keyword)]; }

bool isNumeric(Keyword keyword) {
  return keyword != Keyword::objectName && keyword != Keyword::objectId && keyword != Keyword::epoch &&
         keyword != Keyword::classificationType;
}

void OmmObject::set(Keyword keyword, std::string_view value) {
  const std::size_t i = index(keyword);
  appendsDropped_ = present[i];
  if (present[i]) {
    if (!givenTwice) givenTwice = keyword;
    return;
  }
  replace(keyword, value);
}

void OmmObject::replace(Keyword keyword, std::string_view value) {
  const std::size_t i = index(keyword);
  const std::size_t kept = std::min(value.size(), maxValue);
  if (kept != 0) std::memcpy(bytes[i].data(), value.data(), kept);
  lengths[i] = static_cast<std::uint16_t>(kept);
  tooLong[i] = kept < value.size();
  present[i] = true;
}

void OmmObject::append(Keyword keyword, std::string_view piece) {
  if (appendsDropped_) return;
  const std::size_t i = index(keyword);
  present[i] = true;
  const std::size_t room = maxValue - lengths[i];
  if (piece.size() > room) tooLong[i] = true;
  const std::size_t kept = std::min(piece.size(), room);
  if (kept != 0) std::memcpy(bytes[i].data() + lengths[i], piece.data(), kept);
  lengths[i] = static_cast<std::uint16_t>(lengths[i] + kept);
}

void OmmObject::clear() {
  lengths.fill(0);
  present.fill(false);
  tooLong.fill(false);
  givenTwice.reset();
  appendsDropped_ = false;
}

bool OmmObject::empty() const {
  return std::none_of(present.begin(), present.end(), [](bool p) { return p; });
}

}  // namespace tle::omm
