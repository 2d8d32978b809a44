// readNumber over arbitrary texts, and the stores of its result.
//
// The input is the text. readNumber never raises anything; its result is
// compared with a plain model of the reading rules:
// - the radix form and every text that reads as zero: exactly the model's
//   value, sign of zero included;
// - a decimal form whose decimal exponent lies within 18 of zero (every
//   text without an exponent letter): exactly the model's value, the digits
//   times the power of ten rounded once to 64 bits;
// - any other decimal form (the computed powers of ten): within a relative
//   1e-15 of the exact decimal value.
// storeDouble and storeSingle raise nothing but 6, and that only for a
// value beyond the type's largest finite one; a store that does not raise
// holds the value rounded once to the type (never an infinity).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textnum/extended.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace {

using tle::Extended;
using tle::fuzz::fail;
using tle::fuzz::shown;

struct Expected {
  bool exact = true;   // the value must match bit for bit
  Extended value = 0;  // otherwise: the exact decimal value, rounded to 64 bits
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Extended powerOfTen(int p) {
  Extended r = 1;
  for (int i = 0; i < p; ++i) r *= 10;  // exact up to 10^27
  return r;
}

Expected radixForm(std::string_view s, std::size_t i) {
  ++i;  // the "&"
  int radix = 8;
  if (i < s.size()) {
    char letter = s[i];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const int chosen = letter == 'H' ? 16 : (letter == 'O' || letter == 'Q') ? 8 : letter == 'B' ? 2 : 0;
    if (chosen != 0) {
      radix = chosen;
      ++i;
    }
  }
  auto digitValue = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
  };
  Expected zero;
  if (i >= s.size() || digitValue(s[i]) >= radix) return zero;
  std::uint32_t v = 0;
  for (; i < s.size() && digitValue(s[i]) < radix; ++i) {
    v = v * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digitValue(s[i]));
    if (v > 65535) return zero;
  }
  Expected e;
  e.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return e;
}

Expected decimalForm(std::string_view s, std::size_t i) {
  Expected zero;  // positive zero
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int count = 0, fraction = 0;
  std::uint64_t m = 0;
  for (; i < s.size() && isDigit(s[i]); ++i, ++count)
    if (count < 18) m = m * 10 + static_cast<std::uint64_t>(s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i, ++count, ++fraction)
      if (count < 18) m = m * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  if (count == 0 || count > 18) return zero;
  int e = -fraction;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    int x = 0, digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
      x = 10 * x + (s[i] - '0');
      if (x > 324) return zero;
    }
    if (digits == 0) return zero;
    e += minus ? -x : x;
    if (e < -306 || e > 306) return zero;
  }
  Expected r;
  if (e >= -18 && e <= 18) {
    // Both operands are exact in 64 bits: one rounding.
    const Extended mm = static_cast<Extended>(m);
    r.value = e >= 0 ? mm * powerOfTen(e) : mm / powerOfTen(-e);
  } else {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%llue%d", static_cast<unsigned long long>(m), e);
    r.value = std::strtold(exact, nullptr);
    r.exact = m == 0;
  }
  if (negative) r.value = -r.value;
  return r;
}

Expected model(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return radixForm(s, i);
  return decimalForm(s, i);
}

bool sameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

template <typename T>
void checkStore(std::string_view text, Extended v, T (*store)(Extended), const char* what, Extended largest) {
  T expected = static_cast<T>(v);
  T stored;
  try {
    stored = store(v);
  } catch (const tle::RaisedError& e) {
    if (e.code != tle::code::overflow) fail("%s of %s raised %d", what, shown(text).c_str(), e.code);
    if (std::fabs(v) <= largest) fail("%s of %s (%La) raised 6 within range", what, shown(text).c_str(), v);
    return;
  }
  if (std::isinf(stored)) fail("%s of %s (%La) gave an infinity", what, shown(text).c_str(), v);
  if (std::memcmp(&stored, &expected, sizeof(T)) != 0)
    fail("%s of %s (%La) gave %La, expected %La", what, shown(text).c_str(), v, static_cast<Extended>(stored),
         static_cast<Extended>(expected));
}

}  // namespace

TLE_FUZZ_INITIALIZE_ARITHMETIC_MODE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Extended v = 0;
  try {
    v = tle::readNumber(text);
  } catch (const tle::RaisedError& e) {
    fail("readNumber of %s raised %d", shown(text).c_str(), e.code);
  } catch (...) {
    fail("readNumber of %s threw", shown(text).c_str());
  }
  if (!std::isfinite(v)) fail("readNumber of %s gave %Lg", shown(text).c_str(), v);

  const Expected want = model(text);
  if (want.exact) {
    if (!sameBits(v, want.value)) fail("readNumber of %s gave %La, expected %La", shown(text).c_str(), v, want.value);
  } else {
    if (std::signbit(v) != std::signbit(want.value) || v == 0 ||
        std::fabs(v - want.value) > 1e-15L * std::fabs(want.value))
      fail("readNumber of %s gave %La (%.21Lg), expected about %.21Lg", shown(text).c_str(), v, v, want.value);
  }

  checkStore<double>(text, v, tle::storeDouble, "storeDouble", DBL_MAX);
  checkStore<float>(text, v, tle::storeSingle, "storeSingle", FLT_MAX);
  return 0;
}
