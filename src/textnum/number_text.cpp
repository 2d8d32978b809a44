// Placeholder until the digit generator lands: whole numbers only.
#include "textnum/number_text.h"

#include <cmath>
#include <cstdio>

#include "files/error_trap.h"

namespace tle {

bool formatFree(Extended value, FreeText& out) {
  if (!std::isfinite(value)) return false;
  out.length = std::snprintf(out.bytes, sizeof out.bytes, "%c%.0Lf ", value < 0 ? '-' : ' ', std::fabs(value));
  return true;
}

FreeText printedForm(Extended value) {
  FreeText t;
  if (!formatFree(value, t)) raiseError(code::overflow);
  return t;
}

Text numberToString(Extended value) {
  FreeText t = printedForm(value);
  return Text(t.view().substr(0, static_cast<std::size_t>(t.length - 1)));
}

}  // namespace tle
