/*
 * Failures travel as thrown RaisedErrors; enter records one and picks its handler, and handling_
 * stays set until resumeFromTrap.
 */
#include "trap/error_trap.h"

namespace tle {

void raiseError(int code, std::uint32_t location) { throw RaisedError{code, location}; }

void raiseError(int code, const Reason& reason, std::uint32_t location) { throw RaisedError{code, location, reason}; }

void ErrorTrap::setErrorTrap(Handler handler) {
  handler_ = handler;
  if (handler == Handler::none && handling_) {
    throw RaisedError{lastError_, lastLocation_, lastReason_};
  }
}

Handler ErrorTrap::enter(const RaisedError& error) {
  // Recorded before the test below, so an error raised inside a handler replaces the one being
  // handled.
  lastError_ = error.code;
  lastLocation_ = error.location;
  lastReason_ = error.reason;
  if (!handling_ && handler_ != Handler::none) {
    handling_ = true;
    return handler_;
  }
  return Handler::none;
}

void ErrorTrap::resumeFromTrap(std::uint32_t location) {
  if (!handling_) {
    raiseError(code::resumeWithoutError, location);
  }
  // handler_ is kept, so the next error goes to the same handler.
  handling_ = false;
  lastError_ = 0;
  lastReason_ = {};
}

}  // namespace tle
