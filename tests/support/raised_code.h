// The error code an operation raises, or 0 when it raises none.
#pragma once

#include "trap/error_trap.h"

namespace tle::testing {

inline int raisedCode(auto&& operation) {
  try {
    operation();
  } catch (const RaisedError& error) {
    return error.code;
  }
  return 0;
}

}  // namespace tle::testing
