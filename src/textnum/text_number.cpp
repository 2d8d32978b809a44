// Placeholder until the reader lands.
#include "textnum/text_number.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "files/error_trap.h"

namespace tle {

Extended readNumber(std::string_view text) {
  std::string s(text);
  return std::strtold(s.c_str(), nullptr);
}

double storeDouble(Extended value) {
  double d = static_cast<double>(value);
  if (std::isinf(d) && !std::isinf(value)) raiseError(code::overflow);
  return d;
}

float storeSingle(Extended value) {
  float f = static_cast<float>(value);
  if (std::isinf(f) && !std::isinf(value)) raiseError(code::overflow);
  return f;
}

}  // namespace tle
