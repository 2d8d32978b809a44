#include "conversion/driver.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "console/colours.h"
#include "console/console.h"
#include "conversion/block_writer.h"
#include "conversion/element_fields.h"
#include "files/file_table.h"
#include "files/stop_heard.h"
#include "omm/document_form.h"
#include "omm/omm_reader.h"
#include "omm/tle_lines.h"
#include "textnum/extended.h"

namespace tle {

namespace {

// One name of the command line, by the rules of the command tail.
Text tailOf(const std::string& argument) {
  const char* alone[] = {"tle2orbel", argument.c_str()};
  return commandTail(2, alone);
}

}  // namespace

int Driver::run(std::vector<std::string> sources) {
  sources_ = std::move(sources);
  // Before a slow source keeps the program waiting, the whole blocks
  // gathered so far go to the file and their count to the screen: the
  // count on the screen is the blocks in the file at every moment, also
  // to a program that reads the file meanwhile, or after a SIGKILL.
  files_.setBeforeWaiting([this] {
    files_.flushGathered();
    countLine_.show();
    console_.catchUp();
  });
  if (sources_.empty()) sources_.emplace_back();
  Step step = Step::start;
  while (step != Step::end) {
    std::optional<RaisedError> failure;
    try {
      step = perform(step);
    } catch (const RaisedError& error) {
      failure = error;
    } catch (const std::bad_alloc&) {
      failure = outOfMemoryError();
    } catch (const StopHeard&) {
      // A stop heard inside the files' own work (files/stop_heard.h): the
      // run ends as at a block boundary.
      step = Step::quit;
    }
    if (!failure) continue;
    if (!handle(*failure)) return fatalReport();
    anyFailure_ = true;
    step = Step::nextFile;
  }
  if (anyFailure_ || !anyConverted_) return exitStatus::failed;
  return strict_ && anySetLost_ ? exitStatus::setsLost : exitStatus::converted;
}

// The selected handler shows its message and resumes; an error on the way
// (none selected, or one while the message is shown) is for the fatal report.
bool Driver::handle(const RaisedError& error) {
  setArithmeticMode();
  Handler handler = trap_.enter(error);
  if (handler == Handler::none) return false;
  countLine_.closed();  // the handler's own line end ends the running line
  std::optional<RaisedError> inHandler;
  try {
    showHandlerMessage(handler);
    showReason(handler, error);
    trap_.resumeFromTrap();
  } catch (const RaisedError& raised) {
    inHandler = raised;
  } catch (const std::bad_alloc&) {
    inHandler = outOfMemoryError();
  }
  if (!inHandler) return true;
  setArithmeticMode();
  trap_.enter(*inHandler);
  return false;
}

Driver::Step Driver::perform(Step step) {
  stepFile_ = 0;
  switch (step) {
    case Step::start:
      trap_.setErrorTrap(Handler::general);
      return Step::bannerRow;

    case Step::bannerRow:
      showBanner();
      return Step::takeTail;

    case Step::takeTail:
      sourceName_ = tailOf(sources_.front());
      nextSource_ = 1;
      endsAfterThisFile_ = true;
      return Step::resetOutput;

    case Step::resetOutput:
      stepFile_ = fileNumber::output;
      // Blocks written to a closed standard output would all be lost.
      if (standardOutputClosed_)
        raiseError(code::badFileName, Reason{.text = message::outputClosed, .file = fileNumber::output});
      // Held and locked from here to the end of the run, but emptied only
      // once a source is open for reading: a run that converts nothing
      // leaves the previous file as it was.
      if (outputDescriptor_ != platform::noHandle) {
        files_.holdOutputDescriptor(outputDescriptor_);
      } else {
        // A file this run makes is taken away again when no block goes
        // into it (removeUnusedOutput).
        platform::FileStatus before;
        const bool existed = platform::statusOf(outputName_, before);
        files_.holdOutput(outputName_);
        outputCreated_ = !existed;
      }
      files_.closeAllFiles();
      outputReset_ = true;
      return Step::chooseName;

    case Step::chooseName:
      if (sourceName_.empty() && sources_.size() == 1) return Step::askName;
      showFileHeading();
      return Step::existenceCheck;

    case Step::askName: {
      console_.printLineEnd();
      const bool first = !nameAsked_;
      nameAsked_ = true;
      if (!console_.promptLine(prompt::sourceName)) {
        // The input ended before a single name: the run converts nothing,
        // and says why. A stop says so itself (showStopped).
        if (first && !(stopRequested_ && stopRequested_())) {
          if (console_.cursorColumnNow() != 1) console_.printLineEnd();
          showMessage(console_, colour::red,
                      "  " + std::string(message::standardInput) + ": " + std::string(message::endedBeforeAName));
          report(message::standardInput, message::endedBeforeAName);
        }
        return Step::quit;
      }
      sourceName_ = console_.nextLineField();
      return Step::newName;
    }

    case Step::newName:
      endsAfterThisFile_ = false;
      return Step::existenceCheck;

    case Step::existenceCheck: {
      // The source is opened once, and only read: a pipe or standard input
      // is a source as well as a file.
      stepFile_ = fileNumber::source;
      trap_.setErrorTrap(Handler::notFound);
      // A named pipe's open waits for its writer: the screen says so
      // meanwhile, and a stop asked for then ends the run as a stop.
      const int waitRow = showWaitForWriter();
      try {
        files_.openSource(fileNumber::source, sourceName_);
      } catch (...) {
        if (stopRequested_ && stopRequested_()) {
          files_.closeAllFiles();
          return Step::quit;
        }
        eraseWaitRow(waitRow);
        throw;
      }
      eraseWaitRow(waitRow);
      return Step::conversion;
    }

    case Step::conversion:
      stepFile_ = fileNumber::output;  // the source is open: what follows is the output's
      trap_.setErrorTrap(Handler::general);
      if (stopRequested_ && stopRequested_()) return Step::quit;  // nothing changed yet
      if (files_.isHeldOutput(fileNumber::source)) {
        // Emptying it would lose what is to be read.
        files_.closeAllFiles();
        anyFailure_ = true;
        showMessage(console_, colour::red,
                    sourceIsOutputRow(outputShownName(), outputDescriptor_ != platform::noHandle));
        report(sourceName_.view(), message::sourceIsOutputReason);
        return Step::nextFile;
      }
      if (!files_.heldOutputInPlace())
        raiseError(code::accessDenied, Reason{.text = message::outputGone, .file = fileNumber::output});
      files_.emptyHeldOutput();
      outputEmptied_ = true;
      scanner_.emplace(files_, problems_);
      return Step::runningLine;

    case Step::runningLine:
      showRunningLine();
      return Step::openOutput;

    case Step::openOutput:
      stepFile_ = fileNumber::output;
      files_.openHeldOutput(fileNumber::output);
      return Step::scan;

    case Step::scan:
      stepFile_ = fileNumber::source;
      return scan() ? Step::done : Step::quit;

    case Step::done:
      // The end's count stays in sight through the summary and the line end
      // after it; the running line, when the cursor is still on it, is
      // ended by this step's line end.
      if (!countLine_.beforeMessage(4)) console_.printLineEnd();
      countLine_.closed();
      stepFile_ = fileNumber::output;
      // A failed close is a failed write that the file system reported late;
      // and blocks in a file no longer under its name are lost to the user.
      files_.closeFile(fileNumber::output);
      if (!files_.heldOutputInPlace())
        raiseError(code::accessDenied, Reason{.text = message::outputGone, .file = fileNumber::output});
      files_.closeAllFiles();
      return Step::summary;

    case Step::summary:
      showSummary();
      return Step::nextFile;

    case Step::nextFile:
      console_.setBackground(colour::black);
      files_.closeAllFiles();
      if (stopRequested_ && stopRequested_()) return Step::quit;  // no further file after a stop
      if (outputReset_ && nextSource_ < sources_.size()) {
        // The next name of the command line, as if it had been given alone.
        sourceName_ = tailOf(sources_[nextSource_++]);
        showFileHeading();
        return Step::existenceCheck;
      }
      return endsAfterThisFile_ ? Step::quit : Step::question;

    case Step::question:
      return askAgain();

    case Step::quit:
      if (stopRequested_ && stopRequested_()) showStopped();
      console_.printLineEnd();
      files_.closeAllFiles();
      removeUnusedOutput();
      console_.restoreScreen();
      return Step::end;

    case Step::end:
      break;
  }
  return Step::end;
}

void Driver::showBanner() {
  console_.clearScreen();
  console_.setBackground(colour::blue);
  console_.printLineEnd();
  console_.printText(banner);
  console_.printLineEnd();
  console_.setBackground(colour::black);
}

// The place of the count is kept for its redraws: its printed form " 0 "
// takes the three columns before the cursor.
void Driver::showRunningLine() {
  console_.printLineEnd();
  countLine_.openRunningLine(satelliteCount());
}

// With several names on the command line, each file's part of the screen
// starts with its name.
void Driver::showFileHeading() {
  if (sources_.size() < 2) return;
  console_.printText(message::fileHeading);
  console_.printData(sourceName_.view());
  console_.printLineEnd();
}

// The row of a named pipe's open, which waits until a program opens it
// for writing: at the cursor, on a row of its own, without a line end, cut
// to the row (it is only there while the open waits). 0 for any other
// source.
int Driver::showWaitForWriter() {
  platform::FileStatus st;
  if (sourceName_.view() == standardInputName) return 0;  // open already
  if (!platform::statusOf(sourceName_.str(), st) || st.kind != platform::FileKind::pipe) return 0;
  if (console_.cursorColumnNow() != 1) console_.printLineEnd();
  std::string row = waitingRow(sourceName_.view());
  row.resize(std::min(row.size(), static_cast<std::size_t>(console_.screen().width() - 1)));
  const int at = console_.cursorRowNow();
  console_.printData(row);
  waitRowLength_ = row.size();
  console_.catchUp();
  return at;
}

// The open no longer waits: its row is blank again, and the cursor at its
// start, as if it had never been shown.
void Driver::eraseWaitRow(int row) {
  if (row == 0) return;
  console_.placeCursor(row, 1);
  console_.printText(std::string(waitRowLength_, ' '));
  console_.placeCursor(row, 1);
}

// A scanner's problem: the blocks before it reach the file, the count of
// them the screen, and the message its own row.
void Driver::ProblemShow::setProblem(std::string_view before, const Text& nameLine, std::string_view after,
                                     std::string_view reason) {
  driver_.files_.flushGathered();
  // The message's rows: its text as the fit rule may wrap it, then two line ends.
  const std::size_t length = before.size() + static_cast<std::size_t>(nameLine.length()) + after.size() +
                             (reason.empty() ? 0 : reason.size() + 1);
  const auto width = static_cast<std::size_t>(driver_.console_.screen().width());
  driver_.countLine_.beforeMessage(static_cast<int>(length / width) + 3);
  showSetProblem(driver_.console_, before, nameLine, after, reason);
}

// Blocks are gathered and written many at a time; the screen still shows
// what writing each block on its own would show at a failure. Scanner
// messages wait for the blocks before them (Scanner::nextSet), and after a
// failure whatever is gathered is written first; should that write fail,
// its failure is the one reported, and the count goes back to the last
// block that reached the file. After each block the count is only noted;
// the screen receives it before anything else is shown (count_line.h): at
// a message, at the end of the scan, after a failure.
bool Driver::scan() {
  const float firstCount = satelliteCount();
  const std::uint64_t writtenBefore = files_.blocksWritten(fileNumber::output);
  std::uint64_t handed = 0;  // blocks given to the writer
  bool stopped = false;
  AcceptedSet set;
  FieldSums sums;
  auto convert = [&] {
    // A set in the catalogues' own form is composed straight from its
    // lines; any other is cut into its fields first.
    StandardSet standard;
    if (findStandardSet(set.window, sums, standard)) {
      ++handed;
      writeStandardBlock(files_, fileNumber::output, set.satelliteName, standard, sums.fieldColumns, set.blockSum);
    } else {
      ElementFields fields = extractFields(set.window, FieldNumbers::asNeeded, sums.fieldColumns);
      ++handed;
      writeBlock(files_, fileNumber::output, set.satelliteName, fields, set.blockSum);
    }
    countLine_.note(satelliteCount());
    stopped = stopRequested_ && stopRequested_();  // a block boundary
  };
  messageForm_ = {};
  objectsSkipped_ = 0;
  try {
    const omm::DocumentForm form = omm::documentForm(files_.peekBlock(fileNumber::source));
    if (form != omm::DocumentForm::twoLineSets) messageForm_ = omm::formName(form);
    // An element message (CSV, XML, JSON, KVN) gives its objects as the lines
    // of their two-line sets; from the scanner's checks on, one road.
    const bool message = omm::readElementMessages(
        files_, fileNumber::source, form,
        [&](omm::ObjectLines&& object) {
          if (!object.complete) {
            ++objectsSkipped_;
            scanner_->skipObject(object.nameLine, omm::skipReason(object));
          } else if (scanner_->acceptObject(
                         {std::move(object.nameLine), std::move(object.line1), std::move(object.line2)}, set, sums)) {
            convert();
          }
          return !stopped;
        },
        stopRequested_);
    if (!message) {
      while (!stopped && scanner_->nextSet(set, sums)) convert();
    }
    files_.flush(fileNumber::output);
  } catch (...) {  // a raised error, or memory the system would not give
    std::exception_ptr failure = std::current_exception();
    try {
      files_.dropUnfinishedBlock(fileNumber::output);  // whole blocks only
      files_.flush(fileNumber::output);
    } catch (...) {  // a write that fails, or waits until a stop comes
      failure = std::current_exception();
    }
    const std::uint64_t written = files_.blocksWritten(fileNumber::output) - writtenBefore;
    blocksInOutput_ += written;
    fileBlocks_ = written;
    // As when the block after the written ones failed on its own: the count
    // on the screen is that of the block before it.
    if (written < handed) {
      countLine_.draw(countAfter(firstCount, written));
    } else {
      countLine_.show();
    }
    std::rethrow_exception(failure);
  }
  fileBlocks_ = files_.blocksWritten(fileNumber::output) - writtenBefore;
  blocksInOutput_ += fileBlocks_;
  countLine_.show();
  // A stop asked for while the source kept the program waiting ended its
  // data there: the run ends as at a block boundary.
  if (!stopped && stopRequested_) stopped = stopRequested_();
  return !stopped;
}

// The count after `sets` more sets: each adds 1 in single precision, which
// no longer changes a count of 2^24.
float Driver::countAfter(float first, std::uint64_t sets) {
  constexpr double stuck = 16777216.0;
  const double count = static_cast<double>(first) + static_cast<double>(sets);
  return static_cast<float>(static_cast<double>(first) >= stuck ? static_cast<double>(first) : std::min(count, stuck));
}

void Driver::showSummary() {
  if (satelliteCount() == 0) {
    anyFailure_ = true;
    showMessage(console_, colour::red, message::noElementsFirst);
    showMessage(console_, colour::red, message::noElementsSecond);
    if (!messageForm_.empty()) {
      // The file was not read as two-line sets: say how it was read.
      std::string readAs(message::readAsBefore);
      readAs.append(messageForm_).append(message::readAsMiddle);
      readAs.append(std::to_string(objectsSkipped_))
          .append(objectsSkipped_ == 1 ? message::readAsOne : message::readAsMany);
      showMessage(console_, colour::red, readAs);
    }
    report(sourceName_.view(), message::noElementsReason);
  } else {
    anyConverted_ = true;
    showMessage(console_, colour::blue, resultRow(outputName_, outputDescriptor_ != platform::noHandle));
  }
  // The sets the file lost, in one row and one line a script can read.
  const SetTally& tally = scanner_->tally();
  if (tally.any()) {
    anySetLost_ = true;
    const std::string words = summaryWords(fileBlocks_, tally);
    showMessage(console_, colour::red, "  " + sourceName_.str() + ": " + words);
    report(sourceName_.view(), words);
  }
}

// " Other file to convert  (y/n) ? ": "y" or "Y" asks for a name, "n" or
// "N" (or the end of the keys) ends the run, anything else asks again.
Driver::Step Driver::askAgain() {
  if (!console_.promptLine(prompt::otherFile)) return Step::quit;
  Text reply = console_.nextLineField();
  if (reply.view() == "Y" || reply.view() == "y") return Step::askName;
  if (reply.view() == "N" || reply.view() == "n") return Step::quit;
  return Step::question;
}

void Driver::showHandlerMessage(Handler handler) {
  switch (handler) {
    case Handler::notFound:
      showMessage(console_, colour::red, message::notFound);
      break;
    case Handler::writeProtected:
      showMessage(console_, colour::red, message::writeProtected);
      break;
    case Handler::general:
      // The line stays red until the next file's step puts black back.
      console_.setBackground(colour::red);
      console_.printLineEnd();
      console_.printText(message::error);
      console_.printLineEnd();
      break;
    case Handler::none:
      break;
  }
}

std::string Driver::outputShownName() const {
  return outputDescriptor_ != platform::noHandle ? std::string(message::standardOutput) : outputName_;
}

std::string Driver::failedFileName(const Reason& reason) const {
  const int file = reason.file != 0 ? reason.file : stepFile_;
  if (file == fileNumber::source) return sourceName_.str();
  if (file == fileNumber::output) return outputShownName();
  return {};
}

// The row under the handler's message, in its colours: the general
// handler's red stays on.
void Driver::showReason(Handler handler, const RaisedError& error) {
  const std::string row = reasonRow(failedFileName(error.reason), error.code, error.reason);
  if (handler == Handler::general) {
    console_.printData(row);
    console_.printLineEnd();
  } else {
    showMessage(console_, colour::red, row);
  }
  report(failedFileName(error.reason), reasonWords(error.code, error.reason));
}

void Driver::report(std::string_view fileName, std::string_view words) const {
  if (!failureReport_) return;
  std::string line;
  if (!fileName.empty()) line = quotedName(fileName) + ": ";
  failureReport_(line + escapedWords(words));
}

// The last row of a stopped run, on a row of its own, whatever the cursor
// stood after (the running line, a typed answer, a pipe's wait): what the
// output holds, the blocks of this run or the file as it was before it
// (never emptied, or made by this run and taken away again).
void Driver::showStopped() {
  countLine_.beforeMessage();
  console_.setBackground(colour::black);
  if (console_.cursorColumnNow() != 1) console_.printLineEnd();
  const bool keptAsItWas =
      outputDescriptor_ == platform::noHandle && (!outputEmptied_ || (outputCreated_ && blocksInOutput_ == 0));
  showMessage(console_, colour::red,
              keptAsItWas ? stoppedKeptRow(outputName_) : stoppedRow(blocksInOutput_, outputShownName()));
}

// A file the run made for its output and put no block into goes again:
// a run that converts nothing leaves the folder as it found it. Only
// while its name still leads to it and it is empty.
void Driver::removeUnusedOutput() {
  if (!outputCreated_ || blocksInOutput_ != 0 || outputDescriptor_ != platform::noHandle) return;
  outputCreated_ = false;
  platform::FileStatus st;
  if (!files_.heldOutputInPlace() || !platform::statusOf(outputName_, st)) return;
  if (st.kind == platform::FileKind::regular && st.size == 0) platform::removeFile(outputName_);
}

void showFatalReport(Console& console, int code, std::uint32_t location) {
  console.setColours(colour::lightGrey, colour::black);
  console.printLineEnd();
  console.printText(message::fatalError);
  console.printNumber(code);
  console.printText(message::fatalLocation);
  console.printNumber(location);
}

// The fatal report, then every file is closed and the screen restored.
int Driver::fatalReport() {
  try {
    const std::string file = failedFileName(trap_.lastReason());
    const std::string row = reasonRow(file, trap_.lastError(), trap_.lastReason());
    report(file, reasonWords(trap_.lastError(), trap_.lastReason()));
    showFatalReport(console_, trap_.lastError(), trap_.lastLocation());
    console_.printLineEnd();
    console_.printData(row);
  } catch (const RaisedError&) {
    // The report itself cannot fail; nothing more can be shown if it does.
  } catch (const std::bad_alloc&) {
  }
  files_.closeAllFiles();
  removeUnusedOutput();
  console_.restoreScreen();
  return exitStatus::fatal;
}

}  // namespace tle
