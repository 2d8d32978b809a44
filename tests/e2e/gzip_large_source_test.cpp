// A gzip member of a gigabyte through the built program: it streams in the
// same few buffers as any source, from a file and from standard input.
// Memory is the peak of the program's own finished process (ru_maxrss,
// through tle_peak_memory). The member is made as it is written (about a
// megabyte of deflate data); neither the test nor the program holds its
// gigabyte.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "document_builder.h"
#include "files/gzip_bytes.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

constexpr long flatKilobytes = 8 * 1024;

// One two-line set, then a gigabyte of empty CR LF lines.
RepeatedMember gigabyteMember() {
  const Bytes set = bytesOf(
      "VANGUARD 1\r\n1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\r\n"
      "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\r\n");
  Bytes blank;
  for (int i = 0; i < (1 << 19); ++i) blank.insert(blank.end(), {'\r', '\n'});
  return RepeatedMember(set, blank, 1024);
}

TEST(GzipLargeSourceTest, AGigabyteMemberStreamsInFlatMemory) {
  TempDir dir;
  RepeatedMember member = gigabyteMember();
  std::string stream(member.size(), '\0');
  ASSERT_EQ(member(reinterpret_cast<unsigned char*>(stream.data()), stream.size()), stream.size());
  ASSERT_LT(stream.size(), std::size_t{2} << 20);
  dir.write("gigabyte.tle.gz", stream);
  const std::string reference = [&] {
    TempDir one;
    one.write("one.tle",
              "VANGUARD 1\r\n1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\r\n"
              "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\r\n");
    EXPECT_EQ(runProgram(one.path(), {"one.tle"}).status, 0);
    return readAll(one.file("ORBEL.KEL"));
  }();

  for (bool fromStandardInput : {false, true}) {
    SCOPED_TRACE(fromStandardInput ? "from standard input" : "from a file");
    RunSettings run;
    run.arguments = {fromStandardInput ? "-" : "gigabyte.tle.gz"};
    if (fromStandardInput) run.typed = stream;
    run.programPeakOnly = true;
    run.seconds = 240;
    const ProgramResult r = runProgram(dir.path(), run);
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(readAll(dir.file("ORBEL.KEL")) == reference);
    EXPECT_GT(r.peakKilobytes, 0);
    // Under the sanitizers the program's memory is mostly theirs.
    if (documents::memoryMeasured()) {
      EXPECT_LE(r.peakKilobytes, flatKilobytes);
    }
    std::cout << (fromStandardInput ? "standard input" : "file") << ": " << r.peakKilobytes << " kB\n";
  }
}

}  // namespace
}  // namespace tle
