// Runs a test in its own temporary folder as the current directory, where
// the program writes "ORBEL.KEL".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tle::testing {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  TempDir dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace tle::testing
