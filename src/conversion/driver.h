// The conversion driver: the program's whole run, one numbered step at a
// time, with its dialogue, its three handlers and the progress count.
//
// A run on a command-line name converts that one file; a run without one
// asks for names until the user answers "n" to " Other file to convert
// (y/n) ? ". "ORBEL.KEL" is opened and locked at the start, emptied once
// the run's first source is open for reading (so a run that opens no
// source leaves it as it was), and every converted file is appended to it.
// One that the run made itself and put no block into is taken away at the
// end: a run that converts nothing leaves no empty ORBEL.KEL behind.
// Sources are only read. After any failure it holds whole blocks, and
// before the program waits for a slow source the blocks gathered so far
// are written: the count on the screen is the blocks in the file. The end
// of the keyboard's keys while a line is awaited ends the run as the
// answer "n" would.
//
// A named pipe's open waits for its writer: meanwhile the screen shows
// "  feed.tle: waiting for a writer", a row that goes again once the
// writer comes. A stop request there, at a prompt or at a block boundary
// ends the run with " Stopped: 17,540 blocks in ORBEL.KEL " (or " Stopped:
// ORBEL.KEL kept as it was " when the run has not changed it) on a row of
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/count_line.h"
#include "conversion/messages.h"
#include "conversion/scanner.h"
#include "platform/file_handle.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle {

class Console;
class FileTable;

// The program's exit statuses.
namespace exitStatus {
inline constexpr int converted = 0;  // every source file ended with " Result in the file ORBEL.KEL "
inline constexpr int failed = 1;     // a file ended with a handler's message or with no elements,
                                     // or the run converted no file at all
inline constexpr int fatal = 2;      // the fatal report
inline constexpr int usage = 2;      // an unknown option: nothing was touched
inline constexpr int setsLost = 3;   // --strict: every file converted, but a set was skipped,
                                     // flagged or cut off by the end of its file
}  // namespace exitStatus

// The fatal report on the screen, light grey on black after a line end:
// "Error" + code + " at pgm-ctr:" + location, the numbers in printed form:
// code 62 at location 301 shows as "Error 62  at pgm-ctr: 301 ".
void showFatalReport(Console& console, int code, std::uint32_t location);

class Driver {
 public:
  Driver(Console& console, FileTable& files, ErrorTrap& trap) : console_(console), files_(files), trap_(trap) {}

  // Runs the program from its first step to its end and returns the exit
  // status. The screen is restored and every file closed on the way out.
  // Memory the system would not give is the error 7, like any raised error.
  int run(const Text& tail) { return run(std::vector<std::string>{tail.str()}); }
  // The same with the names of the command line, one source file each.
  // Each name is taken as a command tail (commandTail: leading blanks
  // dropped). One name empty: the names are asked for. With several,
  // each is converted in turn, as if given alone, into the one ORBEL.KEL,
  // without the next-file question (an empty name is a file not found); a
  // failure to open or lock ORBEL.KEL ends the run before any of them.
  int run(std::vector<std::string> sources);

  // Asked after every block written, and after every wait (a prompt, a
  // named pipe's open): true stops the run there, and it ends through its
  // last step (the blocks so far closed in the file, the screen restored)
  // without its summary. For a signal that asks the program to stop.
  void setStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

  // Receives one line for each failure, "FILE: reason" (the reason's row
  // without its indent), for a report beside the screen: standard error
  // when standard output is no terminal. The same for each file in which
  // sets were passed over, "FILE: 488 blocks; 2 sets skipped (checksum)"
  // (summaryWords). A run that converts every set of every file reports
  // nothing. The name is quoted where it holds control bytes (quotedName),
  // so that the line is safe for a terminal.
  void setFailureReport(std::function<void(std::string_view)> report) { failureReport_ = std::move(report); }

  // --strict: a run in which any set was skipped, flagged or cut off by
  // the end of its file ends with exitStatus::setsLost where it would
  // otherwise end with exitStatus::converted.
  void setStrict(bool strict) { strict_ = strict; }

  // The blocks this run has written to ORBEL.KEL so far.
  std::uint64_t blocksInOutput() const { return blocksInOutput_; }

  // The count after `sets` more sets from `first`: each adds 1 in single
  // precision, which no longer changes a count of 2^24.
  static float countAfter(float first, std::uint64_t sets);

  // Where the blocks go: a file by name ("ORBEL.KEL" unless set), or an open
  // descriptor (standard output), which is neither locked nor emptied.
  void setOutput(std::string name) { outputName_ = std::move(name); }
  void setOutputDescriptor(platform::Handle handle) { outputDescriptor_ = handle; }
  // "-o -" with standard output closed at the start: the run ends at its
  // first step with " Error " ("standard output: closed"), before any
  // block is lost.
  void setStandardOutputClosed() { standardOutputClosed_ = true; }

 private:
  enum class Step {
    start,
    bannerRow,
    takeTail,
    resetOutput,
    chooseName,
    askName,
    newName,
    existenceCheck,
    conversion,
    runningLine,
    openOutput,
    scan,
    done,
    summary,
    nextFile,
    question,
    quit,
    end
  };

  // Shows the scanner's problems: the gathered blocks written, the count,
  // the message on a row of its own.
  class ProblemShow : public SetProblems {
   public:
    explicit ProblemShow(Driver& driver) : driver_(driver) {}
    void setProblem(std::string_view before, const Text& nameLine, std::string_view after,
                    std::string_view reason) override;

   private:
    Driver& driver_;
  };

  Step perform(Step step);
  bool handle(const RaisedError& error);  // false: the fatal report is due
  void showBanner();
  void showRunningLine();
  void showFileHeading();
  bool scan();  // false: stopped at a block boundary
  void showSummary();
  void showHandlerMessage(Handler handler);
  // The file a failure concerns: the one it names, else the step's own.
  std::string failedFileName(const Reason& reason) const;
  std::string outputShownName() const;  // the output's name, or "standard output"
  void showReason(Handler handler, const RaisedError& error);
  // "FILE: words" to the failure report, the name quoted (quotedName).
  void report(std::string_view fileName, std::string_view words) const;
  void showStopped();
  int showWaitForWriter();  // the row it is on, or 0
  void eraseWaitRow(int row);
  void removeUnusedOutput();
  Step askAgain();
  int fatalReport();
  float satelliteCount() const { return scanner_ ? scanner_->satelliteCount() : 0.0f; }

  Console& console_;
  FileTable& files_;
  ErrorTrap& trap_;
  CountLine countLine_{console_};
  ProblemShow problems_{*this};

  std::string outputName_{outputName};
  platform::Handle outputDescriptor_ = platform::noHandle;
  std::vector<std::string> sources_;  // the names of the command line
  std::size_t nextSource_ = 0;        // the next of them to convert
  bool outputReset_ = false;          // ORBEL.KEL is held (step 4 done)
  bool outputCreated_ = false;        // by this run: it was not there before
  bool outputEmptied_ = false;        // a source was opened, and ORBEL.KEL emptied for it
  std::size_t waitRowLength_ = 0;     // of the row showWaitForWriter wrote
  Text sourceName_;
  // Set when the command tail is taken, cleared once a name is typed:
  // while set, the end of a file ends the run instead of asking for another.
  bool endsAfterThisFile_ = false;
  std::optional<Scanner> scanner_;  // over the file being converted
  bool anyFailure_ = false;
  bool anyConverted_ = false;
  // The file the running step works on, for a failure that names none.
  int stepFile_ = 0;
  std::uint64_t blocksInOutput_ = 0;
  std::uint64_t fileBlocks_ = 0;  // the blocks the file being converted gave
  bool strict_ = false;
  bool anySetLost_ = false;  // a set skipped, flagged or cut off in any file
  bool standardOutputClosed_ = false;
  bool nameAsked_ = false;  // the name prompt was shown before
  std::function<bool()> stopRequested_;
  std::function<void(std::string_view)> failureReport_;
  // The file being converted, when it is an element message: its form
  // ("CSV") and the objects skipped in it.
  std::string_view messageForm_;
  std::uint64_t objectsSkipped_ = 0;
};

}  // namespace tle
