#include "textnum/fast_paths.h"

#include <cstdlib>

namespace tle::fast_paths {

namespace {

bool fromEnvironment() {
  const char* setting = std::getenv(environmentSwitch);
  return setting != nullptr && setting[0] == '1' && setting[1] == '\0';
}

}  // namespace

// Before main, once: no choice of a path is made before it.
const bool references = fromEnvironment();

}  // namespace tle::fast_paths
