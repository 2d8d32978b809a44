// A whole run of the program inside the test process, on real files in a
// folder, with the output written either one block per request
// (gatherLimit 0) or many blocks at a time, and optionally under a
// file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored meanwhile, as the program
// does). What a user would compare comes back: ORBEL.KEL's bytes, the
// plain transcript that a pipe on standard output would receive, the final
// screen with its colours, and the exit status.
//
//   DriverRun run{"sat.tle", source};
//   run.fileSizeLimit = 1500;
//   DriverOutcome once = run.in(dir.path());   // the reference: a write per block
//   run.gatherLimit = FileTable::manyBlocks;
//   EXPECT_EQ(run.in(dir.path()), once);
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/plain_transcript.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "support/catalogue.h"
#include "support/element_sets.h"
#include "support/temp_dir.h"

namespace tle::testing {

struct DriverOutcome {
  int status = -1;
  std::string kel;
  std::string transcript;
  std::string screen;  // every cell: its byte, then its foreground and background as letters
  friend bool operator==(const DriverOutcome&, const DriverOutcome&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const DriverOutcome& o) {
  return out << "status " << o.status << ", ORBEL.KEL of " << o.kel.size() << " bytes, transcript:\n" << o.transcript;
}

inline std::string screenWithColours(const Screen& screen) {
  std::string text;
  text.reserve(static_cast<std::size_t>(Screen::rows * (3 * screen.width() + 1)));
  for (int r = 1; r <= Screen::rows; ++r) {
    for (int c = 1; c <= screen.width(); ++c) {
      const Cell& cell = screen.cell(r, c);
      text += static_cast<char>(cell.character);
      text += static_cast<char>('a' + cell.foreground);
      text += static_cast<char>('a' + cell.background);
    }
    text += '\n';
  }
  return text;
}

struct DriverRun {
  DriverRun(std::string name, std::string text, std::string keys = "")
      : sourceName(std::move(name)), source(std::move(text)), typed(std::move(keys)) {}

  std::string sourceName;  // written afresh before every run
  std::string source;
  std::size_t gatherLimit = 0;
  std::optional<rlim_t> fileSizeLimit;
  std::string typed;        // keys; with keys the name is typed, not given on the command line
  bool keepOutput = false;  // ORBEL.KEL is left as it is before the run (a link to a device)

  DriverOutcome in(const std::filesystem::path& folder) const {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    if (!keepOutput) std::filesystem::remove("ORBEL.KEL");
    {
      std::ofstream out(sourceName, std::ios::binary | std::ios::trunc);
      out << source;
    }

    DriverOutcome outcome;
    {
      ScriptedKeyboard keys(typed);
      StringSink sink;
      PlainTranscript display(sink);
      Console console(keys, display);
      FileTable files(&console, gatherLimit);
      ErrorTrap trap;
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
      if (fileSizeLimit) {
        rlimit limited = old;
        limited.rlim_cur = *fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
      }
      outcome.status = Driver(console, files, trap).run(Text(typed.empty() ? sourceName : ""));
      ::setrlimit(RLIMIT_FSIZE, &old);
      ::signal(SIGXFSZ, oldHandler);
      outcome.transcript = sink.text;
      outcome.screen = screenWithColours(console.screen());
    }
    if (std::filesystem::is_regular_file("ORBEL.KEL")) outcome.kel = readAll("ORBEL.KEL");
    std::filesystem::current_path(previous);
    return outcome;
  }
};

// Four valid sets, one with a long name, then a flagged one and one with
// a line of 70 characters (a message each, the first before its block,
// the second without a block), then one more. A file-size limit can only
// cut ORBEL.KEL beyond the source's own length (the source grows by CR LF
// first), so the messages come late, where the limits reach.
inline std::string setsWithLateMessages() {
  std::string flagged = exampleLine1;
  flagged.back() = '7';
  return threeLines("ISS (ZARYA)", exampleLine1, exampleLine2) + numberedSet(7) +
         threeLines("A NAME OF MORE THAN FOURTEEN CHARACTERS", withField(exampleLine1, 3, "04793"),
                    withField(exampleLine2, 3, "04793")) +
         numberedSet(8) + threeLines("COSMOS 2251 DEB (LONG NAME)", flagged, exampleLine2) +
         threeLines("TOO LONG", exampleLine1 + " ", exampleLine2) + numberedSet(9);
}

}  // namespace tle::testing
