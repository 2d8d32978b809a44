// generate_sets N [--crlf|--lf] [--alpha5]
//
// Writes N distinct, valid three-line element sets to standard output, CR
// LF line ends unless --lf is given. What the sets hold, and why catalogue
// numbers cycle after 99999 unless --alpha5 is given: set_generator.h.
// Same arguments, same bytes.
//
//   generate_sets 2 --lf ->
//     ISS (ZARYA) 1
//     1 00001U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9993
//     2 00001  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95615
//     JPSS-1 2
//     1 00002U 17073A   18020.90595486 -.00000036  00000-0  37063-5 0  9991
//     2 00002  98.7126 321.4710 0000893  65.9680 294.1589 14.19549727  9016
//
// Exit status 0, or 1 after a message on standard error for a bad argument
// or a failed write.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "set_generator.h"

namespace {

constexpr long maxSets = 100'000'000;  // keeps "<name> <i + 1>" within 24 characters

int usage() {
  std::fputs("usage: generate_sets N [--crlf|--lf] [--alpha5]   (0 <= N <= 100000000)\n", stderr);
  return 1;
}

bool parseCount(const char* text, long& count) {
  if (*text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  count = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && count <= maxSets;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tle::bench;
  long count = -1;
  std::string_view lineEnd = "\r\n";
  CatalogueRange range = CatalogueRange::numeric;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (arg == "--crlf") {
      lineEnd = "\r\n";
    } else if (arg == "--lf") {
      lineEnd = "\n";
    } else if (arg == "--alpha5") {
      range = CatalogueRange::alpha5;
    } else if (count < 0 && parseCount(argv[k], count)) {
      // the count
    } else {
      return usage();
    }
  }
  if (count < 0) return usage();

  // Sets are gathered into chunks of about 64 KiB and written one chunk at a time.
  std::string chunk;
  chunk.reserve(70 * 1024);
  for (long index = 0; index < count; ++index) {
    appendSet(chunk, index, range, lineEnd);
    if (chunk.size() >= 64 * 1024 || index + 1 == count) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
        std::fprintf(stderr, "generate_sets: write failed: %s\n", std::strerror(errno));
        return 1;
      }
      chunk.clear();
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "generate_sets: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
