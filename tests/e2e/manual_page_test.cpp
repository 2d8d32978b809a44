// The manual page (packaging/tle2orbel.1) against the program's own
// --help: the options each lists, read from the page's roff source and the
// help's option rows without a list of either written here, are the same;
// so are the exit statuses. A new option, or one dropped, fails here until
// both documents have it.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

std::string manualPage() { return readAll(std::string(TLE_FIXTURES) + "/../../packaging/tle2orbel.1"); }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the Windows program's line ends
    lines.push_back(line);
  }
  return lines;
}

// The lines of the section that starts with ".SH <name>", up to the next.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : page) {
    if (line.rfind(".SH", 0) == 0) {
      std::string title = line.substr(3);
      title.erase(0, title.find_first_not_of(' '));
      if (title.size() >= 2 && title.front() == '"') title = title.substr(1, title.size() - 2);
      inside = title == name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The text of one roff line that is not in italics: the arguments of the
// font macros in their alternating fonts (.BI: bold, italic, bold, ...),
// the inline \fB \fI \fR \fP switches followed, and the usual escapes
// (\- \(dq \(aq \e \& and the unbreakable blank) read as their characters.
// Italic words are what the reader puts in (a file name), never an option;
// withItalics keeps them ("128 + n").
std::string uprightText(const std::string& line, bool withItalics = false) {
  std::string macro;
  std::vector<std::string> arguments;
  std::string rest = line;
  if (!line.empty() && line[0] == '.') {
    const std::size_t end = line.find(' ');
    macro = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    rest = end == std::string::npos ? "" : line.substr(end + 1);
  }
  // Arguments split at blanks outside double quotes.
  std::string current;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\' && i + 1 < rest.size()) {
      current += c;
      current += rest[++i];
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(current);

  // The font of each argument: 'B', 'I' or 'R'.
  std::string fonts;
  if (macro == "B" || macro == "I") {
    fonts = macro;
  } else if (macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
             std::string("BIR").find(macro[1]) != std::string::npos) {
    fonts = macro;
  } else if (!macro.empty()) {
    return "";  // another request: no text of its own
  } else {
    fonts = "R";
    arguments = {rest};
  }
  std::string text;
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    char font = fonts.size() == 1 ? fonts[0] : fonts[a % 2];
    char previous = font;
    const std::string& argument = arguments[a];
    for (std::size_t i = 0; i < argument.size(); ++i) {
      std::string shown;
      if (argument[i] != '\\' || i + 1 == argument.size()) {
        shown = argument[i];
      } else {
        const char e = argument[++i];
        if (e == 'f' && i + 1 < argument.size()) {
          const char wanted = argument[++i];
          const char next = wanted == 'P' ? previous : wanted;
          previous = font;
          font = next;
        } else if (e == '(' && i + 2 < argument.size()) {
          const std::string name = argument.substr(i + 1, 2);
          i += 2;
          shown = name == "dq" ? "\"" : name == "aq" ? "'" : " ";
        } else if (e == '-') {
          shown = "-";
        } else if (e == 'e') {
          shown = "\\";
        } else if (e == ' ' || e == '~') {
          shown = " ";
        }  // \& and the rest: nothing
      }
      if (font != 'I' || withItalics) text += shown;
    }
    if (fonts.size() == 1) text += ' ';  // .B joins its arguments with blanks
  }
  return text;
}

// The options a text names: each word that starts with "-" and a letter
// (up to an "=" or, for a short option, its one letter: "-oFILE" is -o),
// and "--" alone.
std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  std::string word;
  auto take = [&] {
    if (word == "--") {
      options.insert(word);
    } else if (word.size() >= 2 && word[0] == '-' && word[1] != '-' &&
               std::isalpha(static_cast<unsigned char>(word[1]))) {
      options.insert(word.substr(0, 2));
    } else if (word.size() >= 3 && word.rfind("--", 0) == 0 && std::isalpha(static_cast<unsigned char>(word[2]))) {
      options.insert(word.substr(0, word.find('=')));
    }
    word.clear();
  };
  for (const char c : text) {
    if (std::string(" ,|[]().;:\t\n").find(c) != std::string::npos) {
      take();
    } else {
      word += c;
    }
  }
  take();
  return options;
}

// The tag of each item of a section: the line after each .TP (and .TQ).
std::string itemTags(const std::vector<std::string>& lines, bool withItalics = false) {
  std::string tags;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP" || lines[i] == ".TQ") tags += uprightText(lines[i + 1], withItalics) + "\n";
  }
  return tags;
}

std::string help() {
  TempDir dir;
  const ProgramResult r = runProgram(dir.path(), {"--help"});
  EXPECT_EQ(r.status, 0) << r.errors;
  return r.output;
}

// The help's option rows: a row that starts, after at most six blanks,
// with an option; its first column ends at two blanks.
std::string helpOptionRows(const std::string& text) {
  std::string rows;
  for (const std::string& row : linesOf(text)) {
    const std::size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos || first > 6 || row[first] != '-' || first + 1 == row.size()) continue;
    const char second = row[first + 1];
    if (second != '-' && !std::isalpha(static_cast<unsigned char>(second))) continue;
    rows += row.substr(first, row.find("  ", first) - first) + "\n";
  }
  return rows;
}

std::string missing(const std::set<std::string>& from, const std::set<std::string>& in) {
  std::string names;
  for (const std::string& name : from)
    if (!in.count(name)) names += " " + name;
  return names;
}

TEST(ManualPageTest, ListsTheOptionsHelpLists) {
  const std::vector<std::string> page = linesOf(manualPage());
  const std::string pageTags = itemTags(section(page, "OPTIONS"));
  const std::string text = help();
  const std::string helpRows = helpOptionRows(text);
  const std::set<std::string> ofPage = optionsIn(pageTags);
  const std::set<std::string> ofHelp = optionsIn(helpRows);

  // Both lists read as lists: the two questions about the program are in each.
  for (const std::string known : {"--help", "--version"}) {
    EXPECT_TRUE(ofPage.count(known)) << known << " not found in the OPTIONS tags:\n" << pageTags;
    EXPECT_TRUE(ofHelp.count(known)) << known << " not found in the option rows of --help:\n" << helpRows;
  }
  EXPECT_EQ(missing(ofHelp, ofPage), "") << "in --help, not in the manual page's OPTIONS:\n" << pageTags;
  EXPECT_EQ(missing(ofPage, ofHelp), "") << "in the manual page's OPTIONS, not in --help:\n" << helpRows;

  // The synopses name only options that both lists explain.
  std::string synopsis;
  for (const std::string& line : section(page, "SYNOPSIS")) synopsis += uprightText(line) + "\n";
  std::string usage;
  for (const std::string& row : linesOf(text))
    if (row.find("tle2orbel ") != std::string::npos && row.find("Usage:") == 0) usage += row + "\n";
  for (const std::string& row : linesOf(text))
    if (row.rfind("       tle2orbel ", 0) == 0) usage += row + "\n";
  EXPECT_FALSE(usage.empty()) << text;
  EXPECT_EQ(missing(optionsIn(synopsis), ofPage), "") << "in the SYNOPSIS, not in OPTIONS:\n" << synopsis;
  EXPECT_EQ(missing(optionsIn(usage), ofHelp), "") << "in the usage lines, not in the option rows:\n" << usage;
}

// The statuses of the page's EXIT STATUS items ("0", "128 + n") and of the
// help's "Exit status:" paragraph ("0 every file converted, 1 ...").
TEST(ManualPageTest, GivesTheExitStatusesHelpGives) {
  std::set<std::string> ofPage;
  for (const std::string& tag : linesOf(itemTags(section(linesOf(manualPage()), "EXIT STATUS"), true))) {
    std::string status;
    for (const char c : tag)
      if (c != ' ') status += c;
    if (!status.empty()) ofPage.insert(status);
  }

  std::string text;
  for (const std::string& line : linesOf(help())) text += line + "\n";
  const std::size_t from = text.find("Exit status:");
  ASSERT_NE(from, std::string::npos) << text;
  std::string paragraph = text.substr(from + 12, text.find("\n\n", from) - from - 12);
  for (char& c : paragraph)
    if (c == '\n') c = ' ';
  std::set<std::string> ofHelp;
  // Each status starts the paragraph or follows ", ": digits, and "+ n" after them.
  for (std::size_t at = 0; at < paragraph.size();) {
    at = paragraph.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    std::size_t end = at;
    while (end < paragraph.size() && std::isdigit(static_cast<unsigned char>(paragraph[end]))) ++end;
    if (end > at) {
      std::string status = paragraph.substr(at, end - at);
      if (paragraph.compare(end, 4, " + n") == 0) status += "+n";
      ofHelp.insert(status);
    }
    const std::size_t next = paragraph.find(", ", at);
    if (next == std::string::npos) break;
    at = next + 2;
  }

  EXPECT_TRUE(ofPage.count("0") && ofPage.count("128+n")) << "EXIT STATUS tags not read";
  EXPECT_EQ(missing(ofHelp, ofPage), "") << "in --help, not in the manual page's EXIT STATUS\n" << paragraph;
  EXPECT_EQ(missing(ofPage, ofHelp), "") << "in the manual page's EXIT STATUS, not in --help\n" << paragraph;
}

}  // namespace
}  // namespace tle
