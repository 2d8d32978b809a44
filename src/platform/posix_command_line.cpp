#include "platform/command_line.h"

namespace tle::platform {

ProgramArguments::ProgramArguments(int argc, char** argv) : pointers_(argv, argv + argc) {}

}  // namespace tle::platform
