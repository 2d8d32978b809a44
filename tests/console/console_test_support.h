// Helpers shared by the console tests.
#pragma once

#include "support/raised_code.h"

#include <functional>
#include <string>

#include "files/error_trap.h"

namespace tle::consoletest {

using tle::testing::raisedCode;

}  // namespace tle::consoletest
