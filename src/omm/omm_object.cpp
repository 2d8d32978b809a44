#include "omm/omm_object.h"

#include <algorithm>
#include <cstring>

namespace tle::omm {

namespace {

// The order must follow enum Keyword, since index() uses the enum value as the position. With two
// entries swapped, keywordNamed would refuse both names.
constexpr std::array<std::string_view, keywordCount> names = {
    "OBJECT_NAME",    "OBJECT_ID",         "EPOCH",        "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO", "REV_AT_EPOCH",      "BSTAR",        "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

std::size_t index(Keyword keyword) { return static_cast<std::size_t>(keyword); }

}  // namespace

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
