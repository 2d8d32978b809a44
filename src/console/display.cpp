/*
 * Passes a descriptor sink's bytes on to the shared writeAll routine.
 */
#include "console/display.h"

#include "console/write_all.h"

namespace tle {

void FdSink::write(std::string_view bytes) { writeAll(fd_, bytes); }

}  // namespace tle
