// The block written to a file holds the bytes of the block by the rules,
// also with a name too long to be composed with the rest of the block.
#include "conversion/block_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_table.h"
#include "support/element_sets.h"
#include "support/fast_paths.h"
#include "support/run_in_temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

class BlockWriterTest : public InTempDir {};

TEST_F(BlockWriterTest, NamesOfEveryLengthAreWrittenInTheirPlace) {
  const LineWindow w{Text("ISS (ZARYA)"), Text(exampleLine1), Text(exampleLine2)};
  for (int length : {0, 14, 255, BlockBytes::maxComposedName, BlockBytes::maxComposedName + 1, 2000}) {
    const Text name(std::string(static_cast<std::size_t>(length), 'N'));
    BlockSum start;
    start.startBlockSum(w.nameLine);
    FileTable files;
    files.openFile(2, "ORBEL.KEL", "O");
    BlockSum sum = start;
    writeBlock(files, 2, name, extractFields(w), sum);
    files.closeAllFiles();
    EXPECT_EQ(readAll(dir_.file("ORBEL.KEL")), fastpaths::referenceBlock(w, name, start)) << length;
    EXPECT_EQ(sum.blockSum, 294) << length;  // the worked example's checksum
  }
}

}  // namespace
}  // namespace tle
