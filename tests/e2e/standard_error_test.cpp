// Standard error as a script and a terminal read it: a name that holds
// control bytes or bytes that are no UTF-8 is quoted as a shell quotes it,
// so that no byte of it reaches the terminal raw; the end of the input at
// the first name prompt says so; after a failure the count row is the
// count of the blocks in the file, whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// No byte below 32 but the line ends, and no DEL.
bool safeForATerminal(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && byte != '\n') || byte == 127) return false;
  }
  return true;
}

// What bash makes of a word: the name a quoted form stands for.
std::string bashWord(const TempDir& dir, const std::string& word) {
  dir.write("word.sh", "printf %s " + word + " >word.out\n");
  const std::string command = "cd '" + dir.path().string() + "' && bash word.sh";
  if (std::system(command.c_str()) != 0) return "(bash failed)";
  return readAll(dir.file("word.out"));
}

struct NameCase {
  const char* what;
  std::string name;
  std::string onStandardError;
};

const NameCase nameCases[] = {
    {"plain", "sats.tle", "sats.tle"},
    {"blanks and quotes need no quoting", "it's a \"sat\".tle", "it's a \"sat\".tle"},
    {"UTF-8", "\xc3\x91\x61ndu\xcc\x81 \xe2\x98\x85.tle", "\xc3\x91\x61ndu\xcc\x81 \xe2\x98\x85.tle"},
    {"a title and a clear", "x\x1b]2;PWNED\x07\x1b[2J", "'x'$'\\033'']2;PWNED'$'\\a\\033''[2J'"},
    {"cursor moves", "a\x0b\x0c\x1e\x08z", "'a'$'\\v\\f\\036\\b''z'"},
    {"line ends", "\r\nname\n", "''$'\\r\\n''name'$'\\n'"},
    {"DEL", "del\x7f.tle", "'del'$'\\177''.tle'"},
    {"no UTF-8", "\xff\xfe.tle", "''$'\\377\\376''.tle'"},
    {"a cut character", "sat\xe2\x98", "'sat'$'\\342\\230'"},
    {"C1 control (CSI)",
     "\xc2\x9b"
     "2J",
     "''$'\\302\\233''2J'"},
    {"a quote beside a control", "it's\x1b", "'it'\\''s'$'\\033'"},
};

TEST(NamesOnStandardErrorTest, ControlBytesAndBytesThatAreNoUtf8AreQuotedAsAShellQuotesThem) {
  const bool haveBash = std::system("bash -c true 2>/dev/null") == 0;
  for (const NameCase& c : nameCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A missing file: its failure line.
    const ProgramResult missing = runProgram(dir.path(), {c.name});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, reportPrefix + c.onStandardError + ": no such file\n");
    EXPECT_TRUE(safeForATerminal(missing.errors));
    // A file with a flagged set: its summary line.
    std::string flagged = numberedSet(0);
    flagged[flagged.size() - 3] = flagged[flagged.size() - 3] == '0' ? '1' : '0';
    dir.write(c.name, flagged);
    const ProgramResult summary = runProgram(dir.path(), {c.name});
    EXPECT_EQ(summary.status, 0);
    EXPECT_EQ(summary.errors, reportPrefix + c.onStandardError + ": 1 block; 1 flagged\n");
    EXPECT_TRUE(safeForATerminal(summary.errors));
    // A quoted form is the name to a shell.
    if (haveBash && c.onStandardError != c.name) {
      EXPECT_EQ(bashWord(dir, c.onStandardError), c.name);
    }
  }
}

// The name of the README's example, as the issue found it: standard error
// holds no ESC, BEL or any byte below 32 but its line end.
TEST(NamesOnStandardErrorTest, AnEscapeSequenceInANameNeverReachesStandardErrorRaw) {
  TempDir dir;
  const std::string name = "x\x1b]2;PWNED\x07\x1b[2J";
  const ProgramResult r = runProgram(dir.path(), {name});
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back(), '\n');
  EXPECT_TRUE(safeForATerminal(r.errors)) << r.errors;
  EXPECT_EQ(r.errors.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.errors.find('\x07'), std::string::npos);
}

// The end of the input at the first name prompt: nothing was converted,
// and a line says why. At a later prompt it is the answer "n".
TEST(EndOfInputTest, AtTheFirstPromptItSaysSo) {
  const std::string row = "  standard input: ended before a file was named";
  struct Case {
    const char* what;
    std::string typed;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"nothing typed", "", 1, reportPrefix + "standard input: ended before a file was named\n"},
      {"half a name", "a.t", 1, reportPrefix + "a.t: no such file\n"},  // a name all the same
      {"after a file", "a.tle\ny\n", 0, ""},
      {"after a missing file", "missing.tle\ny\n", 1, reportPrefix + "missing.tle: no such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.tle", catalogue(2));
    const ProgramResult r = runProgram(dir.path(), {}, c.typed);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(contains(r.output, "\n" + row + "\n"), c.typed.empty()) << r.output;
  }
}

// A write cut short by the file-size limit: the count goes back to the
// blocks in ORBEL.KEL, and its row holds that count alone, with no digit
// of the larger count drawn before.
TEST(CountRowTest, AfterAFailedWriteTheRowIsTheCountOfTheBlocksInTheFile) {
  for (const rlim_t limit : {rlim_t{1000}, rlim_t{5000}, rlim_t{100000}}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("big.tle", catalogue(3000));
    RunSettings run;
    run.arguments = {"big.tle"};
    run.fileSizeLimit = limit;
    const ProgramResult r = runProgram(dir.path().string(), run);
    EXPECT_EQ(r.status, 1);
    const BlockCount blocks = countBlocksInFile(dir.file("ORBEL.KEL"));
    EXPECT_EQ(blocks.bytesAfter, 0);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(r.output, found, std::regex("\n Running\\.\\.\\.  Number of satellites: (.*)\n")))
        << r.output;
    EXPECT_EQ(found[1].str(), " " + std::to_string(blocks.blocks)) << r.output;
  }
}

}  // namespace
}  // namespace tle
