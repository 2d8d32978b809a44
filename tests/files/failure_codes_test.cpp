#include "files/failure_codes.h"

#include <gtest/gtest.h>

#include "platform/failure_reason.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

namespace error = testing::systemError;

TEST(FailureCodesTest, FailureKindsMapToCodes) {
  struct Row {
    int error;
    int code;
  };
  for (Row r : {Row{error::tooManyFiles, 67}, Row{error::permissionDenied, 75}, Row{error::isAFolder, 75},
                Row{error::noSpace, 61}, Row{error::tooLarge, 61}, Row{error::outOfMemory, 7},
                Row{error::otherDevice, 74}, Row{error::readOnly, 70}, Row{error::notAFolder, 76},
                Row{error::deviceFailure, 57}, Row{error::badHandle, 51}, Row{error::noSuchFile, 53}}) {
    EXPECT_EQ(errorCodeFor(r.error), r.code) << r.error;
  }
}

// A missing file is 53 where its folder is there, 76 where the folder on
// its path is missing.
TEST(FailureCodesTest, AMissingFileOrAMissingFolderOnItsPath) {
  testing::TempDir dir;
  EXPECT_EQ(errorCodeFor(error::noSuchFile, dir.file("missing.tle")), 53);
  EXPECT_EQ(errorCodeFor(error::noSuchFile, "missing.tle"), 53);
  EXPECT_EQ(errorCodeFor(error::noSuchFile, dir.file("no-folder") + "/missing.tle"), 76);
}

}  // namespace
}  // namespace tle
