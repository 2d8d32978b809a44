// The conversion of a set takes nothing from the heap: every string of
// the per-set path fits in its Text, and the block goes out from a fixed
// buffer. Counted by replacing the global allocation functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "console/console.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "support/element_sets.h"
#include "support/run_in_temp_dir.h"

namespace {
long allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tle {
namespace {

using namespace tle::testing;

// Heap allocations of one whole run over a file of `sets` sets.
long allocationsForRun(TempDir& dir, int sets) {
  std::string text;
  for (int i = 0; i < sets; ++i) text += threeLines("SAT " + std::to_string(i), exampleLine1, exampleLine2);
  dir.write("src.tle", text);
  ScriptedKeyboard keys("");
  NullDisplay display;
  Console console(keys, display);
  FileTable files(&console);
  ErrorTrap trap;
  Driver driver(console, files, trap);
  Text tail("src.tle");
  long before = allocations;
  int status = driver.run(tail);
  long used = allocations - before;
  EXPECT_EQ(status, exitStatus::converted);
  return used;
}

class AllocationTest : public InTempDir {};

TEST_F(AllocationTest, ConvertingMoreSetsTakesNoMoreFromTheHeap) {
  // Every counted run finds ORBEL.KEL there: opening a file that exists
  // and making a new one may take different allocations (on Windows one
  // more for the existing one), once a run whatever its size.
  allocationsForRun(dir_, 1);
  long few = allocationsForRun(dir_, 10);
  long many = allocationsForRun(dir_, 1000);
  EXPECT_EQ(many, few) << "allocations per run: " << few << " for 10 sets, " << many << " for 1000";
  // At the first hand-over to the writer thread (384 KiB of blocks) the
  // run takes the writer's gather buffer, once; after it no hand-over
  // takes any.
  long handedOver = allocationsForRun(dir_, 8000);
  long handedOverMore = allocationsForRun(dir_, 24000);
  EXPECT_EQ(handedOverMore, handedOver) << "allocations per run: " << handedOver << " for 8000 sets, " << handedOverMore
                                        << " for 24000";
  EXPECT_LE(handedOver, few + 2);
}

}  // namespace
}  // namespace tle
