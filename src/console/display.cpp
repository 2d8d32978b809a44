#include "console/display.h"

#include "platform/file_handle.h"

namespace tle {

void FdSink::write(std::string_view bytes) { platform::writeAll(handle_, bytes); }

}  // namespace tle
