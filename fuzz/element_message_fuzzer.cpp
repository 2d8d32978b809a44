// The readers of element messages (CSV, XML, JSON, KVN): the input is the
// content of a source file, read through the file table as the conversion
// reads it.
//
// Findings besides crashes and sanitizer reports:
// - an object handed over as complete whose lines are not 69 characters
//   with a right checksum digit, or whose catalogue columns differ between
//   its lines, or whose name line holds a line end;
// - a raised code other than 62 (cut short) or 5 (not well formed);
// - string store room that is not given back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/scanner.h"
#include "elements/line_layout.h"
#include "files/file_table.h"
#include "fuzz_support.h"
#include "omm/omm_reader.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

using tle::fuzz::fail;
using tle::fuzz::shown;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/element-message-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    return std::string(name);
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const long storeBefore = tle::StringStore::used();
  {
    tle::FileTable files;
    try {
      files.openFile(1, path, "I");
      tle::omm::readElementMessages(files, 1, [&](const tle::omm::ObjectLines& object) {
        if (!object.complete) return true;
        for (const tle::Text* line : {&object.line1, &object.line2}) {
          if (line->length() != tle::element_line::length || !tle::lineChecksumOk(line->view()))
            fail("a complete object with the line %s", shown(line->view()).c_str());
        }
        if (object.line1.view().substr(2, 5) != object.line2.view().substr(2, 5))
          fail("catalogue columns differ: %s / %s", shown(object.line1.view()).c_str(),
               shown(object.line2.view()).c_str());
        if (object.nameLine.view().find_first_of("\r\n") != std::string_view::npos)
          fail("a name line with a line end: %s", shown(object.nameLine.view()).c_str());
        return true;
      });
    } catch (const tle::RaisedError& error) {
      if (error.code != 62 && error.code != 5) fail("raised %d", error.code);
    }
    files.closeAllFiles();
  }
  if (tle::StringStore::used() != storeBefore) fail("string store room not given back");
  return 0;
}
