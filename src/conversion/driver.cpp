#include "conversion/driver.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "console/console.h"
#include "conversion/block_writer.h"
#include "conversion/element_fields.h"
#include "conversion/scanner.h"
#include "files/file_table.h"
#include "textnum/extended.h"

namespace tle {

namespace {

constexpr std::string_view outputName = "ORBEL.KEL";
constexpr int black = 0, blue = 1, red = 4;

}  // namespace

int Driver::run(const Text& tail) {
  tail_ = &tail;
  Step step = Step::start;
  while (step != Step::end) {
    try {
      step = perform(step);
    } catch (const RaisedError& error) {
      setArithmeticMode();
      Handler handler = trap_.enter(error);
      if (handler == Handler::none) return fatalReport();
      try {
        showHandlerMessage(handler);
        trap_.resumeFromTrap();
      } catch (const RaisedError& inHandler) {
        setArithmeticMode();
        trap_.enter(inHandler);
        return fatalReport();
      }
      anyFailure_ = true;
      step = Step::nextFile;
    }
  }
  return anyFailure_ ? exitStatus::failed : exitStatus::converted;
}

Driver::Step Driver::perform(Step step) {
  switch (step) {
    case Step::start:
      trap_.setErrorTrap(Handler::general);
      satelliteCount_ = 0;
      return Step::banner;

    case Step::banner:
      console_.clearScreen();
      console_.setBackground(blue);
      console_.printLineEnd();
      console_.printText(banner);
      console_.printLineEnd();
      console_.setBackground(black);
      return Step::takeTail;

    case Step::takeTail:
      sourceName_ = *tail_;
      reply_ = Text("Q");
      return Step::resetOutput;

    case Step::resetOutput:
      files_.openFile(outputFile, outputName, "O");
      files_.closeAllFiles();
      return Step::chooseName;

    case Step::chooseName:
      return sourceName_.empty() ? Step::askName : Step::existenceCheck;

    case Step::askName:
      console_.printLineEnd();
      if (!console_.promptLine(" Name of the 2 line element file  ")) return Step::quit;
      sourceName_ = console_.nextLineField();
      return Step::newName;

    case Step::newName:
      reply_ = Text();
      satelliteCount_ = 0;
      return Step::existenceCheck;

    case Step::existenceCheck:
      trap_.setErrorTrap(Handler::notFound);
      files_.openFile(sourceFile, sourceName_, "I");
      files_.closeAllFiles();
      return Step::writeCheck;

    case Step::writeCheck:
      trap_.setErrorTrap(Handler::writeProtected);
      files_.openFile(sourceFile, sourceName_, "A");
      files_.writeText(sourceFile, "");
      files_.writeLineEnd(sourceFile);
      files_.closeAllFiles();
      return Step::conversion;

    case Step::conversion:
      trap_.setErrorTrap(Handler::general);
      files_.openFile(sourceFile, sourceName_, "I");
      return Step::runningLine;

    case Step::runningLine:
      console_.printLineEnd();
      console_.printText(" Running...");
      console_.printText("  Number of satellites: ");
      console_.printNumber(satelliteCount_);
      countColumn_ = console_.cursorColumnNow() - 3;
      countRow_ = console_.cursorRowNow();
      return Step::openOutput;

    case Step::openOutput:
      files_.openFile(outputFile, outputName, "A");
      return Step::scan;

    case Step::scan:
      scan();
      return Step::done;

    case Step::done:
      console_.printLineEnd();
      files_.closeAllFiles();
      return Step::summary;

    case Step::summary:
      if (satelliteCount_ == 0) {
        anyFailure_ = true;
        console_.setBackground(red);
        console_.printText("  Source file not including orbital  ");
        console_.setBackground(black);
        console_.printText(" ");
        console_.printLineEnd();
        console_.setBackground(red);
        console_.printText("  elements in NASA format (2 lines)  ");
        console_.setBackground(black);
        console_.printText(" ");
        console_.printLineEnd();
      } else {
        console_.setBackground(blue);
        console_.printText(" Result in the file ORBEL.KEL ");
        console_.setBackground(black);
        console_.printText(" ");
        console_.printLineEnd();
      }
      return Step::nextFile;

    case Step::nextFile:
      console_.setBackground(black);
      files_.closeAllFiles();
      return compareText(reply_, Text("Q")) == 0 ? Step::quit : Step::question;

    case Step::question:
      if (!console_.promptLine(" Other file to convert  (y/n) ")) return Step::quit;
      reply_ = console_.nextLineField();
      if (reply_.view() == "Y" || reply_.view() == "y") return Step::askName;
      if (reply_.view() == "N" || reply_.view() == "n") return Step::quit;
      return Step::question;

    case Step::quit:
      console_.printLineEnd();
      files_.closeAllFiles();
      console_.restoreScreen();
      return Step::end;

    case Step::end:
      break;
  }
  return Step::end;
}

// Blocks are gathered and written many at a time; the screen still shows
// what writing each block on its own would show at a failure. Scanner
// messages wait for the blocks before them (Scanner::redMessage), and
// after a failure whatever is gathered is written first; should that
// write fail, its failure is the one reported, and the count goes back to
// the last block that reached the file.
void Driver::scan() {
  Scanner scanner(files_, console_, satelliteCount_);
  const float firstCount = satelliteCount_;
  const std::uint64_t writtenBefore = files_.blocksWritten(outputFile);
  std::uint64_t handed = 0;  // blocks given to the writer
  AcceptedSet set;
  try {
    while (scanner.nextSet(set)) {
      ElementFields fields = extractFields(set.window);
      ++handed;
      writeBlock(files_, outputFile, pictures_, set.satelliteName, fields, set.blockSum);
      redrawCount();
    }
    files_.flush(outputFile);
  } catch (const RaisedError&) {
    std::exception_ptr failure = std::current_exception();
    try {
      files_.flush(outputFile);
    } catch (const RaisedError&) {
      failure = std::current_exception();
    }
    const std::uint64_t written = files_.blocksWritten(outputFile) - writtenBefore;
    if (written < handed) {
      // As when the block after the written ones failed on its own: the
      // set was counted, the count on the screen is that of the block before.
      satelliteCount_ = countAfter(firstCount, written);
      redrawCount();
      satelliteCount_ = countAfter(firstCount, written + 1);
    }
    std::rethrow_exception(failure);
  }
}

// The count after `sets` more sets: each adds 1 in single precision, which
// no longer changes a count of 2^24.
float Driver::countAfter(float first, std::uint64_t sets) {
  constexpr double stuck = 16777216.0;
  const double count = static_cast<double>(first) + static_cast<double>(sets);
  return static_cast<float>(static_cast<double>(first) >= stuck ? static_cast<double>(first) : std::min(count, stuck));
}

// The count is redrawn at the place recorded on the running line, even when
// the screen has scrolled since; the cursor goes back to where it was.
void Driver::redrawCount() {
  int column = console_.cursorColumnNow();
  int row = console_.cursorRowNow();
  console_.placeCursor(static_cast<int>(std::lround(countRow_)), static_cast<int>(std::lround(countColumn_)));
  console_.printNumber(satelliteCount_);
  console_.placeCursor(row, column);
}

void Driver::showHandlerMessage(Handler handler) {
  switch (handler) {
    case Handler::notFound:
    case Handler::writeProtected:
      console_.setBackground(red);
      console_.printText(handler == Handler::notFound ? " Cannot find the source file in the directory "
                                                      : " Source file protected in write ");
      console_.setBackground(black);
      console_.printText(" ");
      console_.printLineEnd();
      break;
    case Handler::general:
      console_.setBackground(red);
      console_.printLineEnd();
      console_.printText(" Error ");
      console_.printLineEnd();
      break;
    case Handler::none:
      break;
  }
}

void showFatalReport(Console& console, int code, std::uint32_t location) {
  console.setColours(7, black);
  console.printLineEnd();
  console.printText("Error");
  console.printNumber(code);
  console.printText(" at pgm-ctr:");
  console.printNumber(location);
}

// The fatal report, then every file is closed and the screen restored.
int Driver::fatalReport() {
  try {
    showFatalReport(console_, trap_.lastError(), trap_.lastLocation());
  } catch (const RaisedError&) {
    // The report itself cannot fail; nothing more can be shown if it does.
  }
  files_.closeAllFiles();
  console_.restoreScreen();
  return exitStatus::fatal;
}

}  // namespace tle
