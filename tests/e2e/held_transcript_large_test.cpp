// `tle2orbel flagged.tle | tee log` on a terminal, with a million flagged
// sets: the screen is live on the terminal while the transcript for the
// pipe is held until the end, in a bounded space (a temporary file behind
// a small buffer), so the program's peak memory stays a few megabytes
// however many rows the run shows; and the log is still the transcript a
// run through pipes writes, byte for byte. Memory is the peak of the
// program's own finished process (ru_maxrss, through tle_peak_memory).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "document_builder.h"
#include "support/catalogue.h"
#include "support/program.h"
#include "support/program_start.h"
#include "support/pty.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace tle::testing {
namespace {

constexpr long boundKilobytes = 8 * 1024;
constexpr long sets = 1000000;

// The catalogue of catalogue(sets) with every line 1's checksum digit
// wrong: each set is converted and flagged, with a row of its own.
void writeFlaggedCatalogue(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (long first = 0; first < sets; first += 10000) {
    std::string text = catalogue(10000, first);
    for (std::size_t at = text.find("\r\n1 "); at != std::string::npos; at = text.find("\r\n1 ", at + 1)) {
      char& digit = text[at + 2 + 68];
      digit = digit == '0' ? '1' : '0';
    }
    out << text;
  }
}

TEST(HeldTranscriptLargeTest, AMillionFlaggedRowsBesideALiveScreenTakeFewMegabytesAndTheLogIsWhole) {
  TempDir dir;
  writeFlaggedCatalogue(dir.file("flagged.tle"));

  // Through pipes: the transcript as it is written straight.
  RunSettings piped;
  piped.arguments = {"flagged.tle"};
  piped.seconds = 240;
  const ProgramResult straight = runProgram(dir.path().string(), piped);
  ASSERT_EQ(straight.status, 0) << straight.errors;
  ASSERT_NE(straight.output.find("1,000,000 flagged"), std::string::npos);

  // Keys and the live screen on a terminal, the transcript into a pipe.
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string report = dir.file("peak.txt");
  ChildSetup setup;
  setup.program = peakMemoryLauncherPath();
  setup.folder = dir.path().string();
  setup.arguments = {report, programPath(), "flagged.tle"};
  setup.streams[0] = pty.slave;
  setup.streams[1] = out[1];
  setup.streams[2] = pty.slave;
  setup.controllingTerminal = true;
  setup.environment = {"TERM=xterm"};
  const pid_t pid = startProgram(setup);
  ASSERT_GT(pid, 0);
  ::close(out[1]);
  std::string log;
  pollfd ends[2] = {{out[0], POLLIN, 0}, {pty.master, POLLIN, 0}};
  for (;;) {
    if (::poll(ends, 2, 1000) <= 0) {
      if (!stillRunning(pid)) break;
      continue;
    }
    if (ends[1].revents != 0) {  // the live screen: read, not kept
      pty.drain(0);
      pty.shown.clear();
    }
    if (ends[0].revents != 0) {
      char buffer[65536];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      log.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(out[0]);
  EXPECT_EQ(waitStatus(pid, 240), 0);
  long peak = 0;
  std::ifstream(report) >> peak;
  std::cout << "peak " << peak << " kB, log " << log.size() << " bytes\n";
  EXPECT_GT(peak, 0);
  // Under the sanitizers the program's memory is mostly theirs.
  if (documents::memoryMeasured()) {
    EXPECT_LE(peak, boundKilobytes);
  }
  EXPECT_EQ(log.size(), straight.output.size());
  EXPECT_TRUE(log == straight.output) << "the log is not the transcript through pipes";
}

}  // namespace
}  // namespace tle::testing
