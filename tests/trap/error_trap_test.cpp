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
