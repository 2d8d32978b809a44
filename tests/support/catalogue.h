// Generated catalogues of element sets, and the shape of what the program
// writes for them.
//
// Set i of a catalogue is named "SAT " + i in seven digits and carries the
// catalogue number (i mod 99999) + 1 on both element lines, with right line
// checksums, CR LF line ends:
//
//   numberedSet(7) -> "SAT 0000007\r\n1 00008U 98067A ...\r\n2 00008  51.6416 ...\r\n"
//
// The blocks of "ORBEL.KEL" are checked by their shape, not their numbers:
// fourteen lines ended by CR LF, each starting with its label, the last one
// empty.
//
//   countBlocks(block + block + "Satellite: X\r\n") -> {2 whole blocks, 14 bytes after them}
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "support/element_sets.h"

namespace tle::testing {

inline std::string numberedSet(long i) {
  char name[32], catalogue[24];
  std::snprintf(name, sizeof name, "SAT %07ld", i);
  std::snprintf(catalogue, sizeof catalogue, "%05ld", i % 99999 + 1);
  return threeLines(name, withField(exampleLine1, 3, catalogue), withField(exampleLine2, 3, catalogue));
}

// Sets first to first + count - 1.
inline std::string catalogue(long count, long first = 0) {
  std::string text;
  for (long i = first; i < first + count; ++i) text += numberedSet(i);
  return text;
}

// The same as catalogue(count), written to `path` piece by piece so that a
// catalogue of a million sets is never held in memory at once.
inline void writeCatalogue(const std::string& path, long count) {
  std::ofstream out(path, std::ios::binary);
  for (long i = 0; i < count; i += 10000) out << catalogue(i + 10000 <= count ? 10000 : count - i, i);
}

// The labels of the fourteen lines of a block, in order.
inline constexpr std::string_view blockLabels[14] = {"Satellite: ",      "Catalog number: ",
                                                     "Epoch time:",      "Element set:",
                                                     "Inclination:",     "RA of node:",
                                                     "Eccentricity: ",   "Arg of perigee: ",
                                                     "Mean anomaly:   ", "Mean motion:",
                                                     "Decay rate:",      "Epoch rev:",
                                                     "Checksum:",        ""};

struct BlockCount {
  long blocks = 0;      // whole blocks, each of the right shape
  long bytesAfter = 0;  // bytes after the last whole block: a partial block, or anything else
  std::string problem;  // the first line out of shape, empty when every line is in shape
};

// Reads blocks one line (ended by CR LF) at a time: feed() bytes as they come, then finish().
class BlockCounter {
 public:
  void feed(std::string_view bytes) {
    for (char c : bytes) {
      line_ += c;
      ++pending_;
      if (c == '\n' && line_.size() >= 2 && line_[line_.size() - 2] == '\r')
        endLine();
      else if (line_.size() > 4096)
        line_.erase(0, 2048);  // a line this long is out of shape anyway
    }
  }
  BlockCount finish() {
    count_.bytesAfter = pending_;
    return count_;
  }

 private:
  void endLine() {
    std::string_view text(line_.data(), line_.size() - 2);
    std::string_view label = blockLabels[lineInBlock_];
    bool inShape = lineInBlock_ == 13 ? text.empty() : text.substr(0, label.size()) == label;
    if (!inShape && count_.problem.empty())
      count_.problem = "block " + std::to_string(count_.blocks + 1) + " line " + std::to_string(lineInBlock_ + 1) +
                       ": \"" + std::string(text.substr(0, 80)) + "\"";
    line_.clear();
    if (++lineInBlock_ == 14) {
      lineInBlock_ = 0;
      ++count_.blocks;
      pending_ = 0;
    }
  }

  std::string line_;
  int lineInBlock_ = 0;
  long pending_ = 0;
  BlockCount count_;
};

inline BlockCount countBlocks(std::string_view bytes) {
  BlockCounter counter;
  counter.feed(bytes);
  return counter.finish();
}

inline BlockCount countBlocksInFile(const std::string& path) {
  BlockCounter counter;
  std::ifstream in(path, std::ios::binary);
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    counter.feed(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
  return counter.finish();
}

}  // namespace tle::testing
