// The number conversions allocate nothing: this test binary counts every
// heap allocation through a replaced global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/text_number.h"

namespace {
// Holds the running total that the replaced operators raise and allocationsDuring reads before and
// after an operation. Each test prepares its inputs first, runs only the conversions inside the
// measured lambda and compares the count once the lambda has ended. The first test shows that the
// counter moves at all, without which a count of zero would prove nothing.
std::atomic<long> allocationCount{0};

void* countedAllocation(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
// The nothrow forms report failure by returning null, so they cannot go through countedAllocation:
// its bad_alloc would end the program at the noexcept boundary.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
// All the replaced forms of new take their memory from malloc, so each delete must hand it to
// free. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tle {
namespace {

// Counts the allocations made while operation runs.
template <typename Operation>
long allocationsDuring(Operation&& operation) {
  // Taking a difference leaves out whatever gtest and the test's own setup allocated earlier.
  long before = allocationCount.load();
  operation();
  return allocationCount.load() - before;
}

TEST(AllocationTest, TheCounterSeesAllocations) {
  // A direct call of the operator (not a new-expression) cannot be elided.
  EXPECT_EQ(allocationsDuring([] { ::operator delete(::operator new(16)); }), 1);
}

TEST(AllocationTest, ReadNumberAllocatesNothing) {
  // Built before the measurement, because the vector itself allocates.
  const std::vector<std::string> texts = {"25544",  " .00012341", "105123.12345678",     "1.5E+3", ".1E307", "-1E-300",
                                          "&HFFFF", "&B101",      "1234567890123456789", "",       "- 5",    "1E",
                                          "\r5"};
  Extended sum = 0;
  long count = allocationsDuring([&] {
    for (const std::string& text : texts) sum += readNumber(text);
  });
  EXPECT_EQ(count, 0);
  EXPECT_NE(sum, 0);
}

TEST(AllocationTest, FormatFreeAllocatesNothing) {
  const Extended values[] = {
      0.0L,     -0.0L,   612.0L,   0.5L,     -1.5L, 0.0006703L, 1e-8L, 1e16L, 4503599627370496.0L,
      1.0L / 3, 1e-320L, 1.7e308L, -2.5e-5L, 1e400L};
  int totalLength = 0;
  long count = allocationsDuring([&] {
    for (Extended v : values) {
      FreeText text;
      // A failed ASSERT_TRUE returns from the lambda only, so the checks after the measurement
      // still run.
      ASSERT_TRUE(formatFree(v, text));
      totalLength += text.length;
      totalLength += printedForm(v).length;
      DecimalDigits digits;
      ASSERT_TRUE(generateDigits(v, digits));
      totalLength += digits.count;
    }
    // The refusal of infinity is measured too, so the failing path must not allocate either.
    FreeText none;
    EXPECT_FALSE(formatFree(std::numeric_limits<Extended>::infinity(), none));
  });
  EXPECT_EQ(count, 0);
  EXPECT_GT(totalLength, 0);
}

// A picture result of up to 255 bytes lives inside its Text: the block
// writer's pictures touch the heap not at all.
TEST(AllocationTest, PictureFormattingAllocatesNothingForShortResults) {
  // The formatter and the text are constructed outside the count; changing the picture is inside
  // it.
  PictureFormatter formatter;
  const Text decay = " 1.2341E-004";
  int totalLength = 0;
  long count = allocationsDuring([&] {
    formatter.setPicture("######.########");
    totalLength += formatter.formatPictureNumber(105123.12345678L).length();
    formatter.setPicture("####.#######");
    totalLength += formatter.formatPictureNumber(0.0006703L).length();
    formatter.setPicture("#####.####");
    totalLength += formatter.formatPictureNumber(-123456.5L).length();
    formatter.setPicture("#####");
    totalLength += formatter.formatPictureNumber(726).length();
    formatter.setPicture("&");
    totalLength += formatter.formatPictureText(decay).length();
  });
  EXPECT_EQ(count, 0);
  // The first two results are as wide as their pictures, 6+1+8 = 15 and 4+1+7 = 12; "#####" gives
  // 5, and "&" gives back all 12 bytes of decay.
  EXPECT_EQ(totalLength, 15 + 12 + 11 + 5 + 12);  // "%-123456.5 " has 11 bytes
}

}  // namespace
}  // namespace tle
