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

// Every name length, written from the extracted fields and, the worked
// example being a standard set, straight from its lines: into a file that
// gathers its blocks (the standard block composed in the gathered bytes)
// and into one that writes each block as it ends.
TEST_F(BlockWriterTest, NamesOfEveryLengthAreWrittenInTheirPlace) {
  const LineWindow w{Text("ISS (ZARYA)"), Text(exampleLine1), Text(exampleLine2)};
  StandardSet standard;
  ASSERT_TRUE(findStandardSet(w, standard));
  for (int length : {0, 14, 255, BlockBytes::maxComposedName, BlockBytes::maxComposedName + 1, 2000}) {
    for (bool straight : {false, true}) {
      for (std::size_t gatherLimit : {FileTable::manyBlocks, std::size_t{0}}) {
        const Text name(std::string(static_cast<std::size_t>(length), 'N'));
        BlockSum start;
        start.startBlockSum(w.nameLine);
        FileTable files(nullptr, gatherLimit);
        files.openFile(2, "ORBEL.KEL", "O");
        BlockSum sum = start;
        for (int block = 0; block < 3; ++block) {
          sum = start;
          if (straight) {
            writeStandardBlock(files, 2, name, standard, unknownFieldSums, sum);
          } else {
            writeBlock(files, 2, name, extractFields(w), sum);
          }
        }
        EXPECT_EQ(files.blocksWritten(2), gatherLimit == 0 ? 3u : 0u);
        files.closeAllFiles();
        const std::string one = fastpaths::referenceBlock(w, name, start);
        EXPECT_EQ(readAll(dir_.file("ORBEL.KEL")), one + one + one) << length << (straight ? " straight" : "");
        EXPECT_EQ(sum.blockSum, 294) << length;  // the worked example's checksum
      }
    }
  }
}

}  // namespace
}  // namespace tle
