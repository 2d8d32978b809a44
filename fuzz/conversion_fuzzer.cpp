// The whole conversion of one source file: the input is the content of the
// file that the command tail names; Driver::run converts it into
// "ORBEL.KEL" in a private folder, with a keyboard that has no keys and a
// display that shows nothing.
//
// Findings besides crashes and sanitizer reports:
// - an exit status other than converted (0) or failed (1): no source file
//   may lead to the fatal report;
// - "ORBEL.KEL" that is not a run of whole element blocks followed by at
//   most one partial block, or that ends with a partial block although the
//   run converted;
// - a run that converted without writing a single block;
// - string store room that is not given back after the run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "conversion/driver.h"
#include "files/file_table.h"
#include "fuzz_support.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace {

using tle::fuzz::fail;
using tle::fuzz::shown;

bool isFreeChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'E' || c == '+' || c == '-'; }

// Matches the lines of one block from a given offset. Each matcher answers
// whether the bytes fit; running out of bytes while they still fit is
// recorded as a partial match.
class BlockMatcher {
 public:
  BlockMatcher(std::string_view out, std::size_t at) : out_(out), at_(at) {}

  bool partial() const { return partial_; }
  std::size_t end() const { return at_; }

  bool literal(std::string_view text) {
    for (char c : text) {
      if (at_ == out_.size()) return ranOut();
      if (out_[at_] != c) return false;
      ++at_;
    }
    return true;
  }
  bool blanks(int count) { return literal(std::string(static_cast<std::size_t>(count), ' ')); }
  bool lineEnd() { return literal("\r\n"); }

  // n bytes of an element line, which holds no CR and no LF.
  bool lineBytes(int n) {
    for (int i = 0; i < n; ++i) {
      if (at_ == out_.size()) return ranOut();
      if (out_[at_] == '\r' || out_[at_] == '\n') return false;
      ++at_;
    }
    return true;
  }

  // A numeric picture result: exactly `width` bytes, blanks in front, an
  // optional "-", digits with the point `decimals` places from the right;
  // or "%" and a free-format text without its leading blank.
  bool picture(int width, int decimals) {
    if (at_ == out_.size()) return ranOut();
    if (out_[at_] == '%') {
      ++at_;
      return freeText(false);
    }
    const std::size_t start = at_;
    for (int i = 0; i < width; ++i) {
      if (at_ == out_.size()) return ranOut();
      char c = out_[at_];
      if (!(c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
      ++at_;
    }
    std::string_view field = out_.substr(start, static_cast<std::size_t>(width));
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    std::string_view body = field.substr(first);
    if (body[0] == '-') body.remove_prefix(1);
    if (body.empty()) return false;
    // At least one digit before the point, exactly `decimals` after it.
    const std::size_t digitsBefore = decimals == 0 ? body.size() : body.size() - static_cast<std::size_t>(decimals) - 1;
    if (decimals > 0 && body.size() < static_cast<std::size_t>(decimals) + 2) return false;
    for (std::size_t i = 0; i < body.size(); ++i) {
      bool isPoint = decimals > 0 && i == digitsBefore;
      if (isPoint ? body[i] != '.' : (body[i] < '0' || body[i] > '9')) return false;
    }
    return true;
  }

  // A free-format text: the sign position (unless dropped), a body of
  // digits, ".", "E", "+" and "-", one trailing blank; 3 to 24 bytes with
  // the sign position.
  bool freeText(bool withSign = true) {
    const std::size_t start = at_;
    if (withSign) {
      if (at_ == out_.size()) return ranOut();
      if (out_[at_] != ' ' && out_[at_] != '-') return false;
      ++at_;
    }
    for (;;) {
      if (at_ == out_.size()) return ranOut();
      char c = out_[at_++];
      if (c == ' ') break;
      if (!isFreeChar(c) || at_ - start > 24) return false;
    }
    std::size_t length = at_ - start + (withSign ? 0 : 1);
    return length >= 3 && length <= 24;
  }

  // The decay rate's 15 bytes: at least three blanks, then the decay-rate
  // text, which ends the field.
  bool decayRate() {
    const std::size_t start = at_;
    for (int i = 0; i < 15; ++i) {
      if (at_ == out_.size()) return ranOut();
      char c = out_[at_++];
      if (!(c == ' ' || isFreeChar(c))) return false;
    }
    std::string_view field = out_.substr(start, 15);
    return field.substr(0, 3) == "   " && field[14] != ' ';
  }

  // Lines 2 to 14 of a block, starting with the line end of line 1.
  bool restOfBlock() {
    return lineEnd() && literal("Catalog number: ") && lineBytes(5) && lineEnd() && literal("Epoch time:") &&
           blanks(6) && picture(15, 8) && lineEnd() && literal("Element set:") && blanks(4) && freeText() &&
           lineEnd() && literal("Inclination:") && blanks(4) && picture(10, 4) && literal(" deg") && lineEnd() &&
           literal("RA of node:") && blanks(5) && picture(10, 4) && literal(" deg") && lineEnd() &&
           literal("Eccentricity: ") && picture(12, 7) && lineEnd() && literal("Arg of perigee: ") && picture(10, 4) &&
           literal(" deg") && lineEnd() && literal("Mean anomaly:   ") && picture(10, 4) && literal(" deg") &&
           lineEnd() && literal("Mean motion:") && picture(14, 8) && literal(" rev/day") && lineEnd() &&
           literal("Decay rate:") && decayRate() && literal(" rev/day^2") && lineEnd() && literal("Epoch rev:") &&
           blanks(11) && picture(5, 0) && lineEnd() && literal("Checksum:") && blanks(12) && picture(5, 0) &&
           lineEnd() && lineEnd();
  }

 private:
  bool ranOut() {
    partial_ = true;
    return false;
  }

  std::string_view out_;
  std::size_t at_;
  bool partial_ = false;
};

// How the output from an offset on can be read.
enum class Reading { none, partialAtEnd, wholeBlocks };

// Reads the output as blocks. The name of a block may hold any bytes, CR LF
// included (a quoted name line), so every place where it can end is tried,
// and a reading as whole blocks is preferred to one with a partial block
// at the end.
class OutputReader {
 public:
  explicit OutputReader(std::string_view out) : out_(out) {}

  Reading from(std::size_t at) {
    if (at == out_.size()) return Reading::wholeBlocks;
    auto known = memo_.find(at);
    if (known != memo_.end()) return known->second;
    Reading best = readBlockAt(at);
    memo_[at] = best;
    return best;
  }

 private:
  Reading readBlockAt(std::size_t at) {
    BlockMatcher head(out_, at);
    if (!head.literal("Satellite: ")) return head.partial() ? Reading::partialAtEnd : Reading::none;
    const std::size_t nameStart = head.end();
    // The name: at most 14 bytes of the name line, or a whole name line of
    // at most 255 bytes followed by the flag text.
    const std::size_t longest = 255 + flag.size();
    Reading best = Reading::none;
    for (std::size_t nameEnd = nameStart; nameEnd - nameStart <= longest; ++nameEnd) {
      if (nameEnd == out_.size()) return Reading::partialAtEnd > best ? Reading::partialAtEnd : best;
      std::string_view name = out_.substr(nameStart, nameEnd - nameStart);
      if (name.size() > 14 && (name.size() < flag.size() || name.substr(name.size() - flag.size()) != flag)) continue;
      BlockMatcher rest(out_, nameEnd);
      Reading here = Reading::none;
      if (rest.restOfBlock()) {
        here = from(rest.end());
      } else if (rest.partial()) {
        here = Reading::partialAtEnd;
      }
      if (here > best) best = here;
      if (best == Reading::wholeBlocks) break;
    }
    return best;
  }

  static constexpr std::string_view flag = "         (checksum error 2-L)";
  std::string_view out_;
  std::map<std::size_t, Reading> memo_;
};

tle::fuzz::ScratchFile* scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tle::setArithmeticMode();
  tle::fuzz::PrivateFolder::get();
  scratch = new tle::fuzz::ScratchFile;
  // A crash inside a run happens in the private folder; without a prefix
  // of its own libFuzzer would leave the crashing input there.
  bool prefixGiven = false;
  for (int i = 1; i < *argc; ++i) prefixGiven |= std::string_view((*argv)[i]).starts_with("-artifact_prefix=");
  if (!prefixGiven) {
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static std::vector<char*> extended((*argv), (*argv) + *argc);
    extended.push_back(prefix.data());
    extended.push_back(nullptr);
    *argv = extended.data();
    *argc += 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scratch->write(data, size);
  const std::string outputName = tle::fuzz::PrivateFolder::get().file("ORBEL.KEL");
  ::unlink(outputName.c_str());  // nothing of the run before counts
  const long storeBefore = tle::StringStore::used();
  int status = -1;
  {
    tle::ScriptedKeyboard keyboard("");
    tle::NullDisplay display;
    tle::Console console(keyboard, display);
    tle::FileTable files(&console);
    tle::ErrorTrap trap;
    tle::Driver driver(console, files, trap);
    tle::fuzz::PrivateFolder::get().enter();
    try {
      status = driver.run(tle::Text(scratch->name()));
    } catch (const tle::RaisedError& e) {
      tle::fuzz::PrivateFolder::get().leave();
      fail("Driver::run let error %d (location %u) out", e.code, e.location);
    }
    tle::fuzz::PrivateFolder::get().leave();
    if (status != tle::exitStatus::converted && status != tle::exitStatus::failed)
      fail("exit status %d (the fatal report: error %d at %u)", status, trap.lastError(), trap.lastLocation());
  }
  if (tle::StringStore::used() != storeBefore)
    fail("the string store holds %ld bytes after the run, %ld before", tle::StringStore::used(), storeBefore);

  const std::string out = tle::fuzz::readWholeFile(outputName);
  OutputReader reader(out);
  Reading reading = reader.from(0);
  if (reading == Reading::none) fail("ORBEL.KEL is not a run of element blocks: %s", shown(out, 2000).c_str());
  if (reading == Reading::partialAtEnd && status == tle::exitStatus::converted)
    fail("ORBEL.KEL ends with a partial block after a run that converted: %s", shown(out, 2000).c_str());
  if (status == tle::exitStatus::converted && out.empty()) fail("the run converted but wrote no block");
  return 0;
}
