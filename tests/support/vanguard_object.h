// The vanguard-1 object as the catalogue published it, keyword by keyword:
// the element message the readers' and columns' tests start from.
#pragma once

#include <utility>

#include "omm/omm_object.h"

namespace tle::testing {

inline constexpr std::pair<omm::Keyword, const char*> vanguardValues[] = {
    {omm::Keyword::objectName, "VANGUARD 1"},
    {omm::Keyword::objectId, "1958-002B"},
    {omm::Keyword::epoch, "2020-10-13T04:52:48.472320"},
    {omm::Keyword::meanMotion, "10.84869164"},
    {omm::Keyword::eccentricity, ".1845686"},
    {omm::Keyword::inclination, "34.2443"},
    {omm::Keyword::raOfAscNode, "225.5254"},
    {omm::Keyword::argOfPericenter, "162.2516"},
    {omm::Keyword::meanAnomaly, "205.2356"},
    {omm::Keyword::ephemerisType, "0"},
    {omm::Keyword::classificationType, "U"},
    {omm::Keyword::noradCatId, "5"},
    {omm::Keyword::elementSetNo, "999"},
    {omm::Keyword::revAtEpoch, "21814"},
    {omm::Keyword::bstar, "-.22483E-4"},
    {omm::Keyword::meanMotionDot, "-1.6E-7"},
    {omm::Keyword::meanMotionDdot, "0"}};

inline omm::OmmObject vanguardObject() {
  omm::OmmObject o;
  for (const auto& [k, v] : vanguardValues) o.set(k, v);
  return o;
}

}  // namespace tle::testing
