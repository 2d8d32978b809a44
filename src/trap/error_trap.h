// The one error trap of the program.
//
// Every failure is a numeric error code. The failing operation calls
// raiseError(code), which throws a RaisedError carrying the code and the
// location of the failing operation;
// the operation does not complete, and whatever the current step was doing
// is abandoned on the way up. The driver catches it at the step that was
// running and hands it to its ErrorTrap with enter(), which records it and
// says where it goes: to the selected handler, or (no handler, or an error
// while a handler runs) to the fatal report.
//
// The trap is the ground floor: it knows nothing of the screen, the files
// or the numbers. The driver shows the messages and the fatal report.
//
// A raised error may also say why, as far as the floor that raises it
// knows (Reason): the error number of a failed request to the operating
// system, or a short fixed text of its own, the line of the source where
// the reader stood, and the number of the file it concerns. The driver
// turns it into the row under its handler's message, in plain words
// (conversion/messages.h holds those words):
//   raiseError(code::readPastEnd, Reason{.text = "cut short by ^Z", .line = 4, .file = 1})
//     -> "  sats.tle: line 4: cut short by ^Z"
//   raiseError(code::invalidArgument, Reason{.text = "not well-formed XML", .line = 18})
//     -> "  sats.xml: line 18: not well-formed XML"
//   files/failure_codes.h: raiseFailure(platform::lastError(), fileNumber, name)
//     -> "  ORBEL.KEL: is a folder"
// A text is kept by its address: it must be a literal or live as long as
// the program (a constant of the raising floor), never a built string.
#pragma once

#include <cstdint>
#include <string_view>

namespace tle {

// The error codes the system raises.
namespace code {
inline constexpr int invalidArgument = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int divisionByZero = 11;
inline constexpr int wrongPictureField = 13;
inline constexpr int noStringRoom = 14;
inline constexpr int stringTooLong = 15;
inline constexpr int resumeWithoutError = 20;
inline constexpr int outOfPaper = 27;
inline constexpr int otherFileFailure = 51;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceFailure = 57;
inline constexpr int diskFull = 61;
inline constexpr int readPastEnd = 62;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int writeProtected = 70;
inline constexpr int driveNotReady = 71;
inline constexpr int mediaError = 72;
inline constexpr int notSameDevice = 74;
inline constexpr int accessDenied = 75;
inline constexpr int pathNotFound = 76;
}  // namespace code

// Why an error was raised; every part may be left out.
struct Reason {
  int systemError = 0;         // the system's error number of the failed request (errno, GetLastError); 0: none
  std::string_view text = {};  // a fixed text, in place of the code's own words
  std::uint32_t line = 0;      // the source's line where it failed; 0: not known
  int file = 0;                // the number of the file it concerns; 0: not known
};

// What raiseError throws. Caught only by the driver and by main.
struct RaisedError {
  int code;
  std::uint32_t location;  // the source line of the operation that failed
  Reason reason = {};
};

// Reports a failure: throws. The location defaults to the source line of
// the call. Whoever catches a raised error puts the arithmetic mode back
// (setArithmeticMode, textnum/extended.h) before anything else computes.
[[noreturn]] void raiseError(int code, std::uint32_t location = __builtin_LINE());
// The same, saying why.
[[noreturn]] void raiseError(int code, const Reason& reason, std::uint32_t location = __builtin_LINE());

// Memory the system would not give (std::bad_alloc, wherever it came from)
// is the error code 7, taken in where raised errors are caught, with the
// location of the catch.
inline RaisedError outOfMemoryError(std::uint32_t location = __builtin_LINE()) {
  return RaisedError{code::outOfMemory, location};
}

// The handlers the driver can select.
enum class Handler { none, notFound, writeProtected, general };

class ErrorTrap {
 public:
  // Chooses where raised errors go from now on. Choosing none while an
  // error is being handled sends the pending error to the fatal report at
  // once (it is thrown again, and enter() then finds the trap handling).
  void setErrorTrap(Handler handler);

  // Records a raised error as lastError and lastLocation. Returns the
  // handler to run (the trap is then handling), or Handler::none when the
  // fatal report is due: no handler selected, or an error while handling.
  Handler enter(const RaisedError& error);

  // Called by a handler that has dealt with its error: ends the handling
  // and sets lastError to 0. Outside a handler it raises code 20.
  void resumeFromTrap(std::uint32_t location = __builtin_LINE());

  Handler handler() const { return handler_; }
  bool handling() const { return handling_; }
  int lastError() const { return lastError_; }
  std::uint32_t lastLocation() const { return lastLocation_; }
  // Why the last error was raised; empty after a resume.
  const Reason& lastReason() const { return lastReason_; }

 private:
  Handler handler_ = Handler::none;
  bool handling_ = false;
  int lastError_ = 0;
  std::uint32_t lastLocation_ = 0;
  Reason lastReason_;
};

}  // namespace tle
