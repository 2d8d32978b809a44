#include "platform/command_line.h"
#include "platform/win32_internal.h"

namespace {

struct StartupInformation {
  int newMode;
};

}  // namespace

// The C library's own split of the UTF-16 command line (msvcrt.dll): the
// same arguments as argv, in UTF-16.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                              StartupInformation* startup);

namespace tle::platform {

ProgramArguments::ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInformation startup{0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 || wide == nullptr || count != argc) {
    pointers_.assign(argv, argv + argc);  // as the C library split them
    return;
  }
  texts_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts_.push_back(win32::utf8(wide[i]));
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
}

}  // namespace tle::platform
