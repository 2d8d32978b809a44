// Micro-benchmarks of the operations every converted set passes through
// many times: readNumber on element fields, formatFree, one picture, and
// readField over a file of generated sets.
//
//   build-bench/bench/micro_benchmarks                      all of them
//   build-bench/bench/micro_benchmarks --benchmark_filter=ReadNumber
//
// Every benchmark runs in the system's arithmetic mode (setArithmeticMode),
// as the converter does from its start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_table.h"
#include "set_generator.h"
#include "textnum/extended.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace {

void skipWith(benchmark::State& state, const tle::RaisedError& error) {
  std::string message = "raised error code " + std::to_string(error.code);
  state.SkipWithError(message.c_str());
}

// The mean motion, the decay rate (with its leading blank) and the
// catalogue number as the field extraction reads them.
void readNumberOnField(benchmark::State& state, std::string_view field) {
  tle::setArithmeticMode();
  for (auto _ : state) {
    std::string_view text = field;
    benchmark::DoNotOptimize(text);
    tle::Extended value = tle::readNumber(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(readNumberOnField, meanMotion, std::string_view("15.72125391"));
BENCHMARK_CAPTURE(readNumberOnField, decayRate, std::string_view(" .00012341"));
BENCHMARK_CAPTURE(readNumberOnField, catalogue, std::string_view("25544"));

// An eccentricity after its seven divisions (exponent form), a fraction
// and a whole number.
void formatFreeOnValue(benchmark::State& state, tle::Extended value) {
  tle::setArithmeticMode();
  tle::FreeText out;
  for (auto _ : state) {
    tle::Extended input = value;
    benchmark::DoNotOptimize(input);
    bool ok = tle::formatFree(input, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

tle::Extended eccentricityValue() {
  tle::setArithmeticMode();
  double e = 6703;
  for (int k = 0; k < 7; ++k) e /= 10;  // each division rounded to double, as the field extraction does
  return static_cast<tle::Extended>(e);
}

BENCHMARK_CAPTURE(formatFreeOnValue, exponentForm, eccentricityValue());
BENCHMARK_CAPTURE(formatFreeOnValue, fraction, static_cast<tle::Extended>(51.6416));
BENCHMARK_CAPTURE(formatFreeOnValue, whole, static_cast<tle::Extended>(25544));

// One inclination as the block writer forms it: the picture is set right
// before the value it formats.
void pictureInclination(benchmark::State& state) {
  tle::setArithmeticMode();
  tle::PictureFormatter formatter;
  const tle::Extended inclination = static_cast<tle::Extended>(static_cast<double>(51.6416L));
  try {
    for (auto _ : state) {
      formatter.setPicture("#####.####");
      tle::Text text = formatter.formatPictureNumber(inclination);
      benchmark::DoNotOptimize(text);
    }
  } catch (const tle::RaisedError& error) {
    skipWith(state, error);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pictureInclination);

// A temporary file of generated sets with CR LF line ends, removed when
// the benchmark is done.
class SetFile {
 public:
  explicit SetFile(long sets) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tle-bench-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    path_ = pattern;
    std::string text;
    for (long k = 0; k < sets; ++k) {
      tle::bench::appendSet(text, k, tle::bench::CatalogueRange::numeric, "\r\n");
    }
    size_ = static_cast<long>(text.size());
    ok_ = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok_ = close(fd) == 0 && ok_;
  }
  ~SetFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  SetFile(const SetFile&) = delete;
  SetFile& operator=(const SetFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  long size() const { return size_; }

 private:
  std::string path_;
  long size_ = 0;
  bool ok_ = false;
};

// Open, read every field until the end of the data, close: what the
// scanner does with a source file of state.range(0) sets.
void readFieldOverSets(benchmark::State& state) {
  tle::setArithmeticMode();
  SetFile file(state.range(0));
  if (!file.ok()) {
    state.SkipWithError("cannot write the temporary file of sets");
    return;
  }
  long fields = 0;
  try {
    for (auto _ : state) {
      tle::FileTable table;
      table.openFile(1, file.path(), "I");
      while (!table.atEndOfFile(1)) {
        tle::Text field = table.readField(1);
        benchmark::DoNotOptimize(field);
        ++fields;
      }
      table.closeAllFiles();
    }
  } catch (const tle::RaisedError& error) {
    skipWith(state, error);
    return;
  }
  state.SetItemsProcessed(fields);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size());
  state.counters["fields"] = static_cast<double>(fields) / static_cast<double>(state.iterations());
}
BENCHMARK(readFieldOverSets)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
