// Reading a whole file field by field, for the tests of the reader and of
// what the writers leave behind.
#pragma once

#include <string>
#include <vector>

#include "files/file_table.h"
#include "trap/error_trap.h"

namespace tle::testing {

// What reading a file field by field gives: the fields in order, then how
// the reading ended (0: atEndOfFile turned true; otherwise the code raised).
struct ReadOutcome {
  std::vector<std::string> fields;
  int endCode = 0;
};

inline ReadOutcome readFields(const std::string& path) {
  FileTable files;
  files.openFile(1, path, "I");
  ReadOutcome out;
  try {
    while (!files.atEndOfFile(1) && out.fields.size() < 100000) out.fields.push_back(files.readField(1).str());
  } catch (const RaisedError& e) {
    out.endCode = e.code;
  }
  return out;
}

}  // namespace tle::testing
