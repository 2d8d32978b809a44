#include "files/failure_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tle {
namespace {

TEST(FailureCodesTest, FailureKindsMapToCodes) {
  struct Row {
    int err;
    int code;
  };
  for (Row r : {Row{EMFILE, 67}, Row{ENFILE, 67}, Row{EACCES, 75}, Row{EISDIR, 75}, Row{ENOSPC, 61}, Row{EFBIG, 61},
                Row{ENOMEM, 7}, Row{EXDEV, 74}, Row{EROFS, 70}, Row{ENOTDIR, 76}, Row{EIO, 57}, Row{EBADF, 51}}) {
    EXPECT_EQ(errorCodeFor(r.err), r.code) << r.err;
  }
}

}  // namespace
}  // namespace tle
