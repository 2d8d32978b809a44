#include "trap/error_trap.h"

#include <gtest/gtest.h>

namespace tle {
namespace {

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

// The reason travels with the error to the trap, stays while it is handled
// (also when the pending error is thrown again) and goes at the resume.
TEST(ErrorTrapTest, TheReasonTravelsWithTheErrorUntilTheResume) {
  ErrorTrap trap;
  trap.setErrorTrap(Handler::general);
  try {
    raiseError(62, Reason{.text = "cut short by ^Z", .line = 4, .file = 1}, 301);
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.location, 301u);
    EXPECT_EQ(trap.enter(e), Handler::general);
  }
  EXPECT_EQ(trap.lastReason().text, "cut short by ^Z");
  EXPECT_EQ(trap.lastReason().line, 4u);
  EXPECT_EQ(trap.lastReason().file, 1);
  try {
    trap.setErrorTrap(Handler::none);  // the pending error, again
  } catch (const RaisedError& again) {
    EXPECT_EQ(again.reason.text, "cut short by ^Z");
    EXPECT_EQ(again.reason.line, 4u);
  }
  trap.setErrorTrap(Handler::general);
  trap.resumeFromTrap();
  EXPECT_EQ(trap.lastReason().text, "");
  EXPECT_EQ(trap.lastReason().line, 0u);
  // Without a reason: none recorded.
  EXPECT_EQ(trap.enter(RaisedError{75, 9}), Handler::general);
  EXPECT_EQ(trap.lastReason().systemError, 0);
  EXPECT_EQ(trap.lastReason().file, 0);
}

TEST(ErrorTrapTest, AnErrorWhileHandlingOrWithoutAHandlerIsFatal) {
  ErrorTrap trap;
  EXPECT_EQ(trap.enter(RaisedError{5, 1}), Handler::none);
  EXPECT_EQ(trap.lastError(), 5);
  trap.setErrorTrap(Handler::notFound);
  EXPECT_EQ(trap.enter(RaisedError{53, 2}), Handler::notFound);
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
    trap.setErrorTrap(Handler::none);
    FAIL() << "no error raised";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 61);
    EXPECT_EQ(trap.enter(e), Handler::none);
  }
}

}  // namespace
}  // namespace tle
