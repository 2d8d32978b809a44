#include "textnum/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textnum/power_of_ten.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

constexpr Extended lowerBound = 1e15L;  // y is brought into [10^15, 10^16]
constexpr Extended upperBound = 1e16L;

// Writes the decimal digits of n (no leading zero) and returns their count;
// two digits at a time from the right.
int writeWhole(std::uint64_t n, char* digits) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The count from the number of bits (1233 / 4096 is just above log10 2),
  // corrected by one comparison.
  const int estimate = (static_cast<int>(std::bit_width(n | 1)) * 1233) >> 12;
  const int count = n == 0 ? 1 : estimate + (estimate < 20 && n >= wholePowersOfTen[estimate] ? 1 : 0);
  char* at = digits + count;
  // Eight digits at a time in 32-bit arithmetic, which is cheaper.
  while (n >= 100000000) {
    auto low = static_cast<std::uint32_t>(n % 100000000);
    n /= 100000000;
    for (int i = 0; i < 4; ++i) {
      const std::size_t pair = static_cast<std::size_t>(low % 100) * 2;
      low /= 100;
      *--at = pairs[pair + 1];
      *--at = pairs[pair];
    }
  }
  auto rest = static_cast<std::uint32_t>(n);
  while (rest >= 100) {
    const std::size_t pair = static_cast<std::size_t>(rest % 100) * 2;
    rest /= 100;
    *--at = pairs[pair + 1];
    *--at = pairs[pair];
  }
  n = rest;
  if (n >= 10) {
    *--at = pairs[n * 2 + 1];
    *--at = pairs[n * 2];
  } else {
    *--at = static_cast<char>('0' + n);
  }
  return count;
}

void setZero(DecimalDigits& out) {
  out.sign = ' ';
  out.digits[0] = '0';
  out.count = 1;
  out.exponent = 0;
}

}  // namespace

bool generateDigits(Extended value, DecimalDigits& out) {
  // The extended encoding: 64-bit significand with an explicit integer bit,
  // then sign and 15-bit biased exponent.
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &value, sizeof value);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, raw, sizeof significand);
  std::memcpy(&signAndExponent, raw + 8, sizeof signAndExponent);
  const int biasedExponent = signAndExponent & 0x7FFF;

  // 1. Classify. The all-ones exponent holds the infinities and NaNs (and
  //    the invalid encodings beside them): no digits. Zero, subnormal,
  //    pseudo-denormal and unnormal encodings are written like zero.
  if (biasedExponent == 0x7FFF) return false;
  if (biasedExponent == 0 || (significand >> 63) == 0) {
    setZero(out);
    return true;
  }

  // 2. The sign; a = |value| from here on.
  out.sign = (signAndExponent & 0x8000) != 0 ? '-' : ' ';

  // 3. a = s * 2^e with 1 <= s < 2 (exact).
  const int e = biasedExponent - 16383;
  const Extended s = static_cast<Extended>(significand) * powerOfTwo(-63);

  // 4. The estimate of the decimal exponent.
  const Extended estimate = static_cast<Extended>(e) * log10OfTwo;
  const int k = static_cast<int>(roundToWhole(estimate));

  // 5. Whole numbers from 1 to 2^52 - 1: their own digits.
  if (k >= 0 && k <= 15 && e >= 0) {
    const int fractionBits = 63 - e;
    if ((significand & ((std::uint64_t{1} << fractionBits) - 1)) == 0) {
      out.count = writeWhole(significand >> fractionBits, out.digits);
      out.exponent = 0;
      return true;
    }
  }

  // 6. 10^p = m * 2^q for p = 15 - k.
  int exponent = k - 15;
  const PowerOfTen power = powerOfTen(15 - k);

  // 7. y = a * 10^p: one rounded product, then an exact scaling.
  const Extended product = s * power.m;
  Extended y = product * powerOfTwo(e + power.q);

  // 8. One correction step into [10^15, 10^16].
  if (y > upperBound) {
    y = y / 10;
    ++exponent;
  } else if (y < lowerBound) {
    y = y * 10;
    --exponent;
  }

  // 9, 10. Round to a whole number, ties to even: 16 digits, or 17 when
  //        the rounding reaches 10^16.
  const auto whole = static_cast<std::uint64_t>(roundToWhole(y));
  out.count = writeWhole(whole, out.digits);
  out.exponent = exponent;
  return true;
}

bool formatFree(Extended value, FreeText& out) {
  DecimalDigits d;
  if (!generateDigits(value, d)) return false;

  char* text = out.bytes;
  int length = 0;
  text[length++] = d.sign;

  const int count = d.count;
  const int exponent = d.exponent;
  // Where the digits after a point start and end, for the trimming.
  int fractionStart = -1;
  bool exponentForm = false;

  if (exponent == 0) {
    std::memcpy(text + length, d.digits, static_cast<std::size_t>(count));
    length += count;
  } else if (exponent > 0 || -exponent > 16) {
    exponentForm = true;
    text[length++] = d.digits[0];
    text[length++] = '.';
    fractionStart = length;
    std::memcpy(text + length, d.digits + 1, static_cast<std::size_t>(count - 1));
    length += count - 1;
  } else if (count > -exponent) {
    const int whole = count + exponent;
    std::memcpy(text + length, d.digits, static_cast<std::size_t>(whole));
    length += whole;
    text[length++] = '.';
    fractionStart = length;
    std::memcpy(text + length, d.digits + whole, static_cast<std::size_t>(-exponent));
    length += -exponent;
  } else {
    text[length++] = '.';
    fractionStart = length;
    std::memcpy(text + length, d.digits, static_cast<std::size_t>(count));
    length += count;
  }

  // Trim the zeros that end the fraction, and a point left bare.
  if (fractionStart >= 0) {
    while (length > fractionStart && text[length - 1] == '0') --length;
    if (length == fractionStart) --length;
  }

  if (exponentForm) {
    const int x = exponent + count - 1;
    text[length++] = 'E';
    text[length++] = x >= 0 ? '+' : '-';
    int magnitude = x >= 0 ? x : -x;
    // Three digits for every single and double; an extended value beyond
    // them gets the fourth digit it needs.
    if (magnitude >= 1000) text[length++] = static_cast<char>('0' + magnitude / 1000);
    text[length++] = static_cast<char>('0' + magnitude / 100 % 10);
    text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
    text[length++] = static_cast<char>('0' + magnitude % 10);
  }

  text[length++] = ' ';
  text[length] = '\0';  // the end mark after the text
  out.length = length;
  return true;
}

FreeText printedForm(Extended value) {
  FreeText text;
  if (!formatFree(value, text)) raiseError(code::overflow);
  return text;
}

Text numberToString(Extended value) {
  FreeText text = printedForm(value);
  return Text(text.stringForm());
}

}  // namespace tle
