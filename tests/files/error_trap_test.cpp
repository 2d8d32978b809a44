/*
 * Tests how ErrorTrap hands a raised error to the handler chosen with setErrorTrap. enter()
 * records the code and location and returns the handler to run, or Handler::none if none is chosen
 * or one is still at work; resumeFromTrap() ends the handling, so that the next error can enter.
 * The last test covers raiseError's effect on the x87 control word.
 */
#include "files/error_trap.h"

#include <gtest/gtest.h>

#include <limits>

namespace tle {
namespace {

unsigned short x87ControlWord() {
  unsigned short word = 0;
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("fnstcw %0" : "=m"(word));
#endif
  return word;
}

TEST(ErrorTrapTest, ARaisedErrorReachesTheSelectedHandler) {
  ErrorTrap trap;
  trap.setErrorTrap(Handler::general);
  try {
    raiseError(62, 301);
  } catch (const RaisedError& e) {
    EXPECT_EQ(trap.enter(e), Handler::general);
  }
  EXPECT_TRUE(trap.handling());
  EXPECT_EQ(trap.lastError(), 62);
  EXPECT_EQ(trap.lastLocation(), 301u);
  trap.resumeFromTrap();
  EXPECT_FALSE(trap.handling());
  EXPECT_EQ(trap.lastError(), 0);
  // After a resume, a new error enters the handler again.
  EXPECT_EQ(trap.enter(RaisedError{53, 7}), Handler::general);
}

TEST(ErrorTrapTest, AnErrorWhileHandlingOrWithoutAHandlerIsFatal) {
  ErrorTrap trap;
  EXPECT_EQ(trap.enter(RaisedError{5, 1}), Handler::none);
  EXPECT_EQ(trap.lastError(), 5);
  trap.setErrorTrap(Handler::notFound);
  EXPECT_EQ(trap.enter(RaisedError{53, 2}), Handler::notFound);
  // Error 53 has not been resumed from, so 14 gets no handler, yet its code and location replace
  // those of 53.
  EXPECT_EQ(trap.enter(RaisedError{14, 3}), Handler::none);
  EXPECT_EQ(trap.lastError(), 14);
  EXPECT_EQ(trap.lastLocation(), 3u);
}

TEST(ErrorTrapTest, AResumeOutsideAHandlerRaises20) {
  ErrorTrap trap;
  trap.setErrorTrap(Handler::writeProtected);
  try {
    trap.resumeFromTrap();
    FAIL() << "no error raised";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 20);
    EXPECT_EQ(trap.enter(e), Handler::writeProtected);  // and it enters the handler
  }
}

TEST(ErrorTrapTest, SelectingNoHandlerWhileHandlingReportsThePendingError) {
  ErrorTrap trap;
  trap.setErrorTrap(Handler::general);
  trap.enter(RaisedError{61, 9});
  try {
    // Raises the pending 61 again; with no handler left, enter() then returns none.
    trap.setErrorTrap(Handler::none);
    FAIL() << "no error raised";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 61);
    EXPECT_EQ(trap.enter(e), Handler::none);
  }
}

TEST(ErrorTrapTest, EveryRaisePutsTheArithmeticModeBack) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP();
  // Bits 8-9 hold the precision and bits 10-11 the rounding: 0x0A sets both to binary 10, a 53-bit
  // mantissa and rounding up.
  unsigned short doublePrecisionRoundingUp = 0x0A7F;
  __asm__ volatile("fldcw %0" : : "m"(doublePrecisionRoundingUp));
  try {
    raiseError(6);
  } catch (const RaisedError&) {
  }
  EXPECT_EQ(x87ControlWord() & 0x0F00, 0x0300);  // 64-bit precision, to nearest
  // volatile keeps the compiler from working out the quotient itself, which would not depend on
  // the control word.
  volatile long double one = 1.0L;
  long double third = one / 3.0L;
  EXPECT_NE(static_cast<long double>(static_cast<double>(third)), third);  // 64 bits, not 53
}

}  // namespace
}  // namespace tle
