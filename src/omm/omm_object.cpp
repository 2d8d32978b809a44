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
// the whole name compared once, at a length the compiler knows.
std::optional<Keyword> keywordNamed(std::string_view name) {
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

std::string_view keywordName(Keyword keyword) { return names[index(keyword)]; }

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
