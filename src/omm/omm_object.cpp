#include "omm/omm_object.h"

#include <algorithm>

namespace tle::omm {

namespace {

constexpr std::array<std::string_view, keywordCount> names = {
    "OBJECT_NAME",    "OBJECT_ID",         "EPOCH",        "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO", "REV_AT_EPOCH",      "BSTAR",        "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

std::size_t index(Keyword keyword) { return static_cast<std::size_t>(keyword); }

}  // namespace

std::optional<Keyword> keywordNamed(std::string_view name) {
  for (std::size_t i = 0; i < keywordCount; ++i)
    if (names[i] == name) return static_cast<Keyword>(i);
  return std::nullopt;
}

std::string_view keywordName(Keyword keyword) { return names[index(keyword)]; }

bool isNumeric(Keyword keyword) {
  return keyword != Keyword::objectName && keyword != Keyword::objectId && keyword != Keyword::epoch &&
         keyword != Keyword::classificationType;
}

void OmmObject::set(Keyword keyword, std::string_view value) {
  const std::size_t i = index(keyword);
  values[i].clear();
  tooLong[i] = false;
  present[i] = true;
  append(keyword, value);
}

void OmmObject::append(Keyword keyword, std::string_view piece) {
  const std::size_t i = index(keyword);
  present[i] = true;
  std::string& value = values[i];
  const std::size_t room = maxValue - std::min(maxValue, value.size());
  if (piece.size() > room) tooLong[i] = true;
  value.append(piece.substr(0, room));
}

void OmmObject::clear() {
  for (std::string& v : values) v.clear();
  present.fill(false);
  tooLong.fill(false);
}

bool OmmObject::empty() const {
  return std::none_of(present.begin(), present.end(), [](bool p) { return p; });
}

}  // namespace tle::omm
