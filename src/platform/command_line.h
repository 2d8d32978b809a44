// The program's arguments in UTF-8, whatever the system's own encoding.
//
// On POSIX they are argv as it is: the bytes the shell handed over. On
// Windows argv is in the ANSI code page, which cannot hold every name; the
// arguments are taken from the UTF-16 command line (GetCommandLineW) and
// turned into UTF-8, so that "Séries.tle" opens as typed.
#pragma once

#include <string>
#include <vector>

namespace tle::platform {

class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  int count() const { return static_cast<int>(pointers_.size()); }
  // count() texts, as argv holds them (the program's name first).
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;  // where the system's own are not UTF-8
  std::vector<const char*> pointers_;
};

}  // namespace tle::platform
