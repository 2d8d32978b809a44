// Hostile inputs and failures of the files, run through the built program
// with a time bound: the rows of the tables and the helpers that make them;
// the check every row goes through is HostileRunTest (hostile_run_test.cpp).
//
// Every row ends with the program's own message and exit status: never a
// signal, a hang, a word on standard error (where a sanitizer would report)
// or a control byte in the piped transcript. What "ORBEL.KEL" holds
// afterwards is checked against an unharmed run of the same program on the
// sets that came before the damage, so the rows hold whatever the number
// formatting writes.
//
// The tables, one theme each, are instantiations of HostileRunTest:
//   hostile_inputs_test.cpp    DamagedContents, BytesAlone, OddNames
//   hostile_sources_test.cpp   OddSources (what a source name points at)
//   hostile_failures_test.cpp  OutputFailures, SourceChangedWhileConverted
// A row:
//   {"OnlyCommas", sourceFile("commas.tle", std::string(4096, ',')), message::noElements, 1, Kel::none},
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle::testing::hostile {

namespace fs = std::filesystem;

inline const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");

// What "ORBEL.KEL" holds after the run.
enum class Kel {
  none,        // nothing converted: the file the run made for its output is gone again
  blocks,      // `blocks` whole blocks, exactly those an unharmed run writes for `before`
  firstBytes,  // the first fileSizeLimit bytes of the unharmed blocks of `before`
  untouched,   // the run failed before it could empty it; the row's own check says how it stands
};

struct Prepared {
  RunSettings run;
  std::string before;  // the source text whose unharmed blocks ORBEL.KEL holds
  std::function<void(const ProgramResult&)> alsoCheck;
  std::string skip;  // why the row cannot run here, when it cannot
};

using Preparation = std::function<Prepared(const TempDir&)>;  // makes the input in the run's folder

struct Row {
  std::string label;
  Preparation prepare;
  std::string message;
  int status;
  Kel kel;
  long blocks = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.label; }

inline bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A run with these arguments and typed keys, nothing more.
inline Prepared runWith(std::vector<std::string> arguments, std::string typed = "", int seconds = 30) {
  Prepared s;
  s.run.arguments = std::move(arguments);
  s.run.typed = std::move(typed);
  s.run.seconds = seconds;
  return s;
}

// The same as a preparation that makes nothing.
inline Preparation arguments(std::vector<std::string> arguments, std::string typed = "") {
  return [=](const TempDir&) { return runWith(arguments, typed); };
}

// `name` holding `source`, given on the command line.
inline Prepared onCommandLine(const TempDir& dir, const std::string& name, const std::string& source) {
  dir.write(name, source);
  return runWith({name});
}

// The same as a preparation.
inline Preparation sourceFile(std::string name, std::string source) {
  return [=](const TempDir& dir) { return onCommandLine(dir, name, source); };
}

// What an unharmed run writes for `source`, converted on its own: once per
// source in a test process, however often a row asks.
inline std::string unharmedBlocks(const std::string& source) {
  static std::map<std::string, std::string> written;
  if (auto known = written.find(source); known != written.end()) return known->second;
  TempDir dir;
  dir.write("unharmed.tle", source);
  ProgramResult r = runProgram(dir.path().string(), runWith({"unharmed.tle"}, "", 120).run);
  EXPECT_EQ(r.status, 0) << "the unharmed run failed:\n" << r.output;
  if (r.status != 0) return readAll(dir.file("ORBEL.KEL"));
  return written[source] = readAll(dir.file("ORBEL.KEL"));
}

// The byte offset right after the first `count` blocks of `blocks`.
inline std::size_t afterBlocks(const std::string& blocks, long count) {
  std::size_t at = 0;
  for (long line = 0; line < 14 * count; ++line) at = blocks.find("\r\n", at) + 2;
  return at;
}

// Character 69 one more than the right checksum digit.
inline std::string badChecksum(const std::string& line) {
  std::string good = withChecksum(line);
  good[68] = static_cast<char>('0' + (good[68] - '0' + 1) % 10);
  return good;
}

// Watches ORBEL.KEL and acts once the first bytes are written to it.
inline std::function<bool(pid_t)> onceWriting(const TempDir& dir, std::function<void(pid_t)> act) {
  std::string kel = dir.file("ORBEL.KEL");
  return [kel, act](pid_t pid) {
    std::error_code ignored;
    if (fs::file_size(kel, ignored) == 0 || ignored) return false;
    act(pid);
    return true;
  };
}

class HostileRunTest : public ::testing::TestWithParam<Row> {};

// The test names of a table: the rows' labels.
inline std::string rowLabel(const ::testing::TestParamInfo<Row>& testCase) { return testCase.param.label; }

}  // namespace tle::testing::hostile
