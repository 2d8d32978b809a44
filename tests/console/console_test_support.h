// Helpers shared by the console tests.
#pragma once

#include <functional>
#include <string>

#include "files/error_trap.h"

namespace tle::consoletest {

// The code an action raises, or 0 when it raises none.
inline int raisedCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const RaisedError& error) {
    return error.code;
  }
  return 0;
}

}  // namespace tle::consoletest
