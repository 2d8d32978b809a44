// The words of a failure's reason, the reason's row and the stopped row.
#include "conversion/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "trap/error_trap.h"

namespace tle {
namespace {

TEST(ReasonWords, TheRaisersTextThenItsSystemErrorThenItsCode) {
  struct Case {
    int code;
    Reason reason;
    std::string words;
  };
  const Case cases[] = {
      {53, {.systemError = ENOENT}, "no such file"},
      {75, {.systemError = EISDIR}, "is a folder"},
      {75, {.systemError = EACCES}, "permission denied"},
      {75, {.systemError = EWOULDBLOCK}, "in use by another tle2orbel run"},
      {61, {.systemError = ENOSPC}, "no space left on the device"},
      {61, {}, "no space left on the device"},  // a short write: no system error
      {62, {}, "cut short"},
      {5, {}, "not well-formed"},
      {6, {}, "a number too large for its field"},
      {62, {.text = "cut short by ^Z", .line = 3}, "line 3: cut short by ^Z"},
      {5, {.systemError = EIO, .text = "not well-formed XML", .line = 18}, "line 18: not well-formed XML"},
      {51, {.systemError = EPROTO}, "protocol error"},  // the system's own words, in lower case
      {27, {}, "error 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(reasonWords(c.code, c.reason), c.words);
  }
}

TEST(ReasonRow, NamesTheFileWhenItIsKnown) {
  EXPECT_EQ(reasonRow("missing.tle", 53, {.systemError = ENOENT}), "  missing.tle: no such file");
  EXPECT_EQ(reasonRow("", 7, {}), "  not enough memory");
}

TEST(StoppedRow, TheBlocksGroupedByThousands) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {17540, "17,540"}, {1234567, "1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(groupedDigits(value), text);
  EXPECT_EQ(stoppedRow(17540), " Stopped: 17,540 blocks in ORBEL.KEL ");
}

}  // namespace
}  // namespace tle
