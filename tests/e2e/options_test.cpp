// The command line: "--help"/"-h" and "--version"/"-V" anywhere answer on
// standard output and touch no file; unknown options are refused before
// anything is touched; every other argument is one source file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

// Runs the built program with chosen arguments in a temporary directory, then judges it by its
// exit status, its two output streams and the bytes left on disk. The fixture read here is both
// the source to convert and the reference that shows a source was left unchanged. Where a test
// plants an ORBEL.KEL from an earlier run, its survival or replacement tells whether a conversion
// began.
const std::string workedExample = readAll(std::string(TLE_FIXTURES) + "/worked-example.tle");

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Bare names in a set compare equal to a literal list, whatever order the directory iterator gives
// them in.
std::set<std::string> namesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  return names;
}

TEST(OptionsTest, HelpAndVersionAnswerAndTouchNoFile) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    // A file of the option's own name and an earlier output: neither is
    // converted, emptied or grown.
    dir.write(option, workedExample);
    dir.write("ORBEL.KEL", "from an earlier run");
    // The typed lines would answer the name prompt and the question after it, so a program that
    // wrongly opened its dialogue would show up in the checks below instead of waiting for input.
    ProgramResult r = runProgram(dir.path(), {option}, "typed.tle\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(contains(r.output, "\x1b")) << "no screen drawn";
    EXPECT_FALSE(contains(r.output, "Name of the 2 line element file")) << r.output;
    EXPECT_EQ(readAll(dir.file(option)), workedExample);
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), "from an earlier run");
    // Exact equality also catches a file created under a new name, which the two content checks
    // above cannot see.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{option, "ORBEL.KEL"}));
  }
}

TEST(OptionsTest, HelpShowsTheUsageAndVersionTheBannerVersionAndTheBuild) {
  TempDir dir;
  ProgramResult help = runProgram(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.output, "Usage: tle2orbel [-q] [--strict] [-o OUTPUT] [SOURCE-FILE...]\n")) << help.output;
  EXPECT_TRUE(contains(help.output, "./--help")) << help.output;

  ProgramResult version = runProgram(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_search(version.output, std::regex("^tle2orbel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.output;
  EXPECT_TRUE(contains(version.output, "v2.0e")) << version.output;
  EXPECT_TRUE(namesIn(dir).empty()) << "no ORBEL.KEL is created";
}

TEST(OptionsTest, AFileNamedLikeAnOptionIsConvertedThroughItsPath) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    dir.write(option, workedExample);
    ProgramResult r = runProgram(dir.path(), {"./" + option});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, banner)) << r.output;
    EXPECT_TRUE(contains(r.output, shown(message::result))) << r.output;
    EXPECT_EQ(readAll(dir.file(option)), workedExample);
    // With position 0, rfind can match only at offset 0, so this tests for a prefix.
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")).rfind("Satellite: ISS (ZARYA)\r\nCatalog number: 25544\r\n", 0), 0u);
  }
}

// The status of each kind of command line, and what it leaves behind.
TEST(OptionsTest, StatusTable) {
  enum class Kind { usage, version, refused, converted, notFound, dialogue };
  struct Case {
    std::vector<std::string> arguments;
    int status;
    Kind kind;
  };
  const Case cases[] = {
      {{"-h"}, 0, Kind::usage},
      {{"--help"}, 0, Kind::usage},
      {{"-V"}, 0, Kind::version},
      {{"--version"}, 0, Kind::version},
      {{"-x"}, 2, Kind::refused},
      {{"a.tle", "-x"}, 2, Kind::refused},
      {{"--help", "--version"}, 0, Kind::usage},
      {{"--help", ""}, 0, Kind::usage},
      {{"--version", "a.tle"}, 0, Kind::version},
      {{"a.tle", "-x", "-V"}, 0, Kind::version},
      {{"a.tle", "--", "-V"}, 1, Kind::converted},  // and no file "-V"
      {{"--help "}, 2, Kind::refused},
      {{"--HELP"}, 2, Kind::refused},
      {{"--version=1"}, 2, Kind::refused},
      {{"--", "-h"}, 0, Kind::converted},  // the file named "-h"
      {{"a.tle", "b.tle"}, 0, Kind::converted},
      {{"a.tle", "missing.tle", "b.tle"}, 1, Kind::converted},
      {{" --help"}, 1, Kind::notFound},
      {{"--", "-x"}, 1, Kind::notFound},
      // An empty name: asked for, as with none; the input ends at the
      // prompt, so no file is converted: status 1.
      {{""}, 1, Kind::dialogue},
      {{"--"}, 1, Kind::dialogue},
  };
  for (const Case& c : cases) {
    std::string traced;
    for (const std::string& a : c.arguments) traced += "[" + a + "]";
    SCOPED_TRACE(traced);
    TempDir dir;
    for (const char* name : {"a.tle", "b.tle", "-h"}) dir.write(name, workedExample);
    dir.write("ORBEL.KEL", "from an earlier run");
    ProgramResult r = runProgram(dir.path(), c.arguments);
    EXPECT_EQ(r.status, c.status) << r.output << r.errors;
    EXPECT_FALSE(r.timedOut);
    const bool touched = c.kind == Kind::converted || c.kind == Kind::notFound || c.kind == Kind::dialogue;
    EXPECT_EQ(contains(r.output, banner), touched || c.kind == Kind::version) << r.output;
    // Only a conversion that began empties the previous file.
    EXPECT_EQ(readAll(dir.file("ORBEL.KEL")) == "from an earlier run", c.kind != Kind::converted);
    EXPECT_EQ(contains(r.output, "Usage: tle2orbel"), c.kind == Kind::usage) << r.output;
    EXPECT_EQ(contains(r.output, "tle2orbel 2.") && !touched, c.kind == Kind::version) << r.output;
    if (c.kind == Kind::refused) {
      // One line, and where to read more.
      EXPECT_EQ(r.errors.rfind("tle2orbel: unknown option -", 0), 0u) << r.errors;
      EXPECT_EQ(r.errors.substr(r.errors.find('\n') + 1), "Try 'tle2orbel --help' for more information.\n") << r.errors;
      EXPECT_EQ(r.output, "");
    } else {
      EXPECT_TRUE(errorsFitStatus(r.errors, r.status)) << r.errors;
    }
    EXPECT_EQ(contains(r.output, " Cannot find the source file in the directory"),
              c.kind == Kind::notFound || (c.status == 1 && c.kind != Kind::dialogue))
        << r.output;
    EXPECT_EQ(contains(r.output, " Name of the 2 line element file"), c.kind == Kind::dialogue) << r.output;
    EXPECT_FALSE(contains(r.output, "Other file to convert") && c.kind != Kind::dialogue) << r.output;
  }
}

// The shell's words, one file each, in order: one ORBEL.KEL with the blocks
// of all of them; a name with a blank is one file.
TEST(OptionsTest, SeveralFilesGiveOneOutputInTheirOrder) {
  TempDir dir;
  std::string sets[3];
  const char* names[3] = {"a.tle", "b.tle", "c d.tle"};
  for (int i = 0; i < 3; ++i) {
    // The worked example under three satellite names.
    sets[i] = workedExample;
    // Only the text before the first line ending is replaced, so the element lines stay valid. The
    // names become SAT A, SAT B and SAT C, which makes a wrong order of blocks visible.
    sets[i].replace(0, sets[i].find_first_of("\r\n"), std::string("SAT ") + char('A' + i));
    dir.write(names[i], sets[i]);
  }
  std::string each;
  // The expected output is built by converting each set alone in its own directory, so no run can
  // add to the blocks of another.
  for (int i = 0; i < 3; ++i) {
    TempDir alone;
    alone.write("x.tle", sets[i]);
    ProgramResult r = runProgram(alone.path(), {"x.tle"});
    ASSERT_EQ(r.status, 0) << r.output;
    each += readAll(alone.file("ORBEL.KEL"));
  }
  ProgramResult r = runProgram(dir.path(), {"a.tle", "b.tle", "c d.tle"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(readAll(dir.file("ORBEL.KEL")), each);
  // The search is case-sensitive: it finds the heading of a block, not the "Number of satellites"
  // of the running count.
  EXPECT_EQ(r.output.find("Satellite"), std::string::npos);
  std::size_t results = 0;
  for (std::size_t at = 0; (at = r.output.find(" Result in the file ORBEL.KEL", at)) != std::string::npos; ++at)
    ++results;
  EXPECT_EQ(results, 3u) << r.output;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readAll(dir.file(names[i])), sets[i]);
}

// The options --help lists are those of the manual page's OPTIONS, no
// more and no fewer.
TEST(OptionsTest, HelpAndTheManualPageNameTheSameOptions) {
  auto optionsIn = [](const std::string& text) {
    std::set<std::string> found;
    const std::regex option("(^|[ ,])(--?[A-Za-z]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
      found.insert((*it)[2]);
    return found;
  };
  // --help: the first words of its option rows.
  TempDir dir;
  const ProgramResult help = runProgram(dir.path(), {"--help"});
  std::string rows;
  std::size_t start = 0;
  for (std::size_t end; (end = help.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string row = help.output.substr(start, end - start);
    if (row.rfind("  -", 0) != 0 && row.rfind("      --", 0) != 0) continue;
    const std::size_t first = row.find_first_not_of(' ');
    rows += " " + row.substr(first, row.find("  ", first) - first) + "\n";
  }
  // The manual page: the line after each .TP of its OPTIONS section.
  const std::string page = readAll(std::string(TLE_FIXTURES) + "/../../packaging/tle2orbel.1");
  const std::size_t from = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(from, std::string::npos);
  const std::string section = page.substr(from, page.find("\n.SH ", from + 1) - from);
  std::string tagged;
  for (std::size_t at = 0; (at = section.find("\n.TP\n", at)) != std::string::npos; at += 5) {
    std::string tag = section.substr(at + 5, section.find('\n', at + 5) - at - 5);
    tag = std::regex_replace(tag, std::regex(R"(\\f[RBIP])"), " ");
    tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
    tag = std::regex_replace(tag, std::regex("\"|^\\.[A-Z]+ "), " ");
    tagged += " " + tag + "\n";
  }
  const std::set<std::string> expected = {"-o", "--output", "-q", "--quiet",   "--strict",
                                          "-h", "--help",   "-V", "--version", "--"};
  EXPECT_EQ(optionsIn(rows), expected) << rows;
  EXPECT_EQ(optionsIn(tagged), expected) << tagged;
}

TEST(OptionsTest, ATypedOptionIsAFileName) {
  TempDir dir;
  dir.write("--help", workedExample);
  // With no arguments the name arrives through the prompt, where "--help" must not be read as an
  // option; "n" then declines another file.
  ProgramResult r = runProgram(dir.path(), {}, "--help\nn\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Usage:")) << r.output;
  EXPECT_EQ(readAll(dir.file("--help")), workedExample);
}

}  // namespace
}  // namespace tle
