// A run stopped in the middle of a conversion: the program converts the
// endless source "big.tle" (support/endless_source.h) in `folder` with
// `arguments`, and gets one SIGINT once `output` (a path) holds 100,000
// bytes. The result, and the count of the " Stopped: N blocks in NAME "
// row for `outputName` (-1 when the transcript has no such row).
#pragma once

#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "support/endless_source.h"
#include "support/program.h"

namespace tle::testing {

struct StoppedConversion {
  ProgramResult result;
  long stoppedRowBlocks = -1;
};

inline StoppedConversion runStoppedWhileConverting(const std::string& folder, std::vector<std::string> arguments,
                                                   const std::string& output, const std::string& outputName) {
  EndlessSource source(folder + "/big.tle");
  RunSettings settings;
  settings.arguments = std::move(arguments);
  settings.seconds = 120;
  settings.watch = [&](pid_t pid) {
    std::error_code ignored;
    if (std::filesystem::file_size(output, ignored) < 100000 || ignored) return false;
    ::kill(pid, SIGINT);
    return true;
  };
  StoppedConversion run{runProgram(folder, settings)};
  source.finish();
  const std::regex row("\n Stopped: ([0-9,]+) blocks in " + std::regex_replace(outputName, std::regex("\\."), "\\.") +
                       "\n");
  std::smatch found;
  if (std::regex_search(run.result.output, found, row)) {
    std::string digits = found[1];
    std::erase(digits, ',');
    run.stoppedRowBlocks = std::stol(digits);
  }
  return run;
}

}  // namespace tle::testing
