/*
 * Throws errors as RaisedError after resetting the arithmetic mode, and tracks whether a handler
 * is running. enter() records an error and gives the handler to run; resumeFromTrap() ends that
 * handling, so that the next error can be trapped again.
 */
#include "files/error_trap.h"

#include <cfenv>
#include <cfloat>
#include <limits>

namespace tle {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the extended format with a 64-bit significand is required");

void setArithmeticMode() {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // Precision control 11 (64-bit significand), rounding control 00 (to
  // nearest), every exception masked.
  unsigned short controlWord = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

void raiseError(int code, std::uint32_t location) {
  setArithmeticMode();
  throw RaisedError{code, location};
}

void ErrorTrap::setErrorTrap(Handler handler) {
  handler_ = handler;
  // Switching the trap off inside a handler throws the error being handled again, with its first
  // location.
  if (handler == Handler::none && handling_) {
    throw RaisedError{lastError_, lastLocation_};
  }
}

Handler ErrorTrap::enter(const RaisedError& error) {
  lastError_ = error.code;
  lastLocation_ = error.location;
  if (!handling_ && handler_ != Handler::none) {
    handling_ = true;
    return handler_;
  }
  // No handler is set, or the error arose while one was running.
  return Handler::none;
}

void ErrorTrap::resumeFromTrap(std::uint32_t location) {
  if (!handling_) {
    raiseError(code::resumeWithoutError, location);
  }
  handling_ = false;
  lastError_ = 0;
}

}  // namespace tle
