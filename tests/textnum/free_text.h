// The number's texts as the tests read them: the free format (with its
// trailing blank) and the string form, as std::string.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "textnum/number_text.h"

namespace tle {

inline std::string freeText(Extended value) {
  FreeText text;
  if (!formatFree(value, text)) return "(no text)";
  EXPECT_EQ(text.bytes[text.length], '\0') << "end mark after the text";
  return std::string(text.view());
}

inline std::string stringForm(Extended value) { return numberToString(value).str(); }

}  // namespace tle
