// Texts that readNumber must read as values exact in every format,
// compared with their sign (a minus zero is a minus zero).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "textnum/text_number.h"

namespace tle {

struct ExactCase {
  std::string text;
  Extended value;
};

inline void expectExact(const std::vector<ExactCase>& cases) {
  for (const ExactCase& c : cases) {
    Extended r = readNumber(c.text);
    EXPECT_EQ(r, c.value) << '"' << c.text << '"';
    EXPECT_EQ(std::signbit(r), std::signbit(c.value)) << '"' << c.text << "\" sign of zero";
  }
}

}  // namespace tle
