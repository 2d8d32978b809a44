#include "textnum/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textnum/copy_bytes.h"
#include "textnum/fast_paths.h"
#include "textnum/power_of_ten.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

constexpr Extended lowerBound = 1e15L;  // y is brought into [10^15, 10^16]
constexpr Extended upperBound = 1e16L;

// Writes exactly eight digits of n (below 10^8), leading zeros included.
inline void writeEight(std::uint32_t n, char* at) {
  const std::uint32_t high = n / 10000;
  const std::uint32_t low = n % 10000;
  std::memcpy(at, digitPairs + 2 * (high / 100), 2);
  std::memcpy(at + 2, digitPairs + 2 * (high % 100), 2);
  std::memcpy(at + 4, digitPairs + 2 * (low / 100), 2);
  std::memcpy(at + 6, digitPairs + 2 * (low % 100), 2);
}

// Writes the decimal digits of n (no leading zero) and returns their count.
int writeWhole(std::uint64_t n, char* digits) {
  // Sixteen digits, the count of nearly every value the digit generator
  // rounds: two groups of eight.
  if (n >= wholePowersOfTen[15] && n < wholePowersOfTen[16]) {
    writeEight(static_cast<std::uint32_t>(n / 100000000), digits);
    writeEight(static_cast<std::uint32_t>(n % 100000000), digits + 8);
    return 16;
  }
  // The count from the number of bits (1233 / 4096 is just above log10 2),
  // corrected by one comparison.
  const int estimate = (static_cast<int>(std::bit_width(n | 1)) * 1233) >> 12;
  const int count = n == 0 ? 1 : estimate + (estimate < 20 && n >= wholePowersOfTen[estimate] ? 1 : 0);
  char* at = digits + count;
  // Eight digits at a time in 32-bit arithmetic, which is cheaper.
  while (n >= 100000000) {
    at -= 8;
    writeEight(static_cast<std::uint32_t>(n % 100000000), at);
    n /= 100000000;
  }
  auto rest = static_cast<std::uint32_t>(n);
  while (rest >= 100) {
    at -= 2;
    std::memcpy(at, digitPairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    at -= 2;
    std::memcpy(at, digitPairs + 2 * rest, 2);
  } else {
    *--at = static_cast<char>('0' + rest);
  }
  return count;
}

// The count of decimal digits of n (1 for zero), as writeWhole finds it.
int digitCount(std::uint64_t n) {
  if (n >= wholePowersOfTen[15] && n < wholePowersOfTen[16]) return 16;
  const int estimate = (static_cast<int>(std::bit_width(n | 1)) * 1233) >> 12;
  return n == 0 ? 1 : estimate + (estimate < 20 && n >= wholePowersOfTen[estimate] ? 1 : 0);
}

}  // namespace

namespace {

// The steps of number_text.h (1 to 5, some in parts) on a value given with
// its extended encoding: the 64-bit significand with its explicit integer
// bit, then the sign and the 15-bit biased exponent.
bool digitsOf(Extended value, std::uint64_t significand, std::uint16_t signAndExponent, WholeDigits& out) {
  const int biasedExponent = signAndExponent & 0x7FFF;

  // 1. Classify. The all-ones exponent holds the infinities and NaNs (and
  //    the invalid encodings beside them): no digits. Zero, subnormal,
  //    pseudo-denormal and unnormal encodings are written like zero.
  if (biasedExponent == 0x7FFF) return false;
  if (biasedExponent == 0 || (significand >> 63) == 0) {
    out = WholeDigits{};  // zero: the digit "0"
    return true;
  }

  // 2a. The sign; a = |value| from here on.
  out.sign = (signAndExponent & 0x8000) != 0 ? '-' : ' ';

  // 2b. a = s * 2^e with 1 <= s < 2 (exact; s is the significand).
  const int e = biasedExponent - 16383;

  // 3. The estimate of the decimal exponent.
  const int k = decimalExponentEstimate(e);  // roundToWhole(e * log10OfTwo)

  // 4. Whole numbers from 1 to 2^52 - 1: their own digits.
  if (k >= 0 && k <= 15 && e >= 0) {
    const int fractionBits = 63 - e;
    if ((significand & ((std::uint64_t{1} << fractionBits) - 1)) == 0) {
      out.whole = significand >> fractionBits;
      out.count = digitCount(out.whole);
      out.exponent = 0;
      return true;
    }
  }

  // 5a. 10^p = m * 2^q for p = 15 - k.
  // 5b. y = a * 10^p: one rounded product, then an exact scaling. With p in
  //    the exact table that is the one product with 10^p itself.
  int exponent = k - 15;
  const int p = 15 - k;
  Extended y;
  if (p >= 0 && p <= exactPowerLimit) {
    y = (out.sign == '-' ? -value : value) * exactPowersOfTen[p];
  } else {
    const Extended s = static_cast<Extended>(significand) * powerOfTwo(-63);
    const PowerOfTen power = powerOfTen(p);
    const Extended product = s * power.m;
    y = product * powerOfTwo(e + power.q);
  }

  // 5c. One correction step into [10^15, 10^16].
  if (y > upperBound) {
    y = y / 10;
    ++exponent;
  } else if (y < lowerBound) {
    y = y * 10;
    --exponent;
  }

  // 9, 10. Round to a whole number, ties to even: 16 digits, or 17 when
  //        the rounding reaches 10^16.
  out.whole = static_cast<std::uint64_t>(roundToWhole(y));
  out.count = digitCount(out.whole);
  out.exponent = exponent;
  return true;
}

// The extended encoding of a double or a single widened exactly: a normal
// one keeps its significand, shifted up to the explicit integer bit, and
// its exponent; a subnormal one becomes normal; the all-ones exponent
// stays all ones. Read off the narrower encoding, the value never has to
// be stored in the extended format and read back.
template <typename Narrow, typename Bits, int fractionBits, int exponentBias>
bool digitsOfNarrow(Narrow value, WholeDigits& out) {
  const auto bits = std::bit_cast<Bits>(value);
  constexpr int width = 8 * sizeof(Bits);
  const auto sign = static_cast<std::uint16_t>((bits >> (width - 1)) << 15);
  const auto exponent = static_cast<int>((bits >> fractionBits) & ((Bits{1} << (width - 1 - fractionBits)) - 1));
  const std::uint64_t fraction = bits & ((Bits{1} << fractionBits) - 1);
  constexpr int allOnes = (1 << (width - 1 - fractionBits)) - 1;
  std::uint64_t significand;
  int biased;
  if (exponent == allOnes) {
    significand = (std::uint64_t{1} << 63) | (fraction << (63 - fractionBits));
    biased = 0x7FFF;
  } else if (exponent != 0) {
    significand = ((std::uint64_t{1} << fractionBits) | fraction) << (63 - fractionBits);
    biased = exponent - exponentBias + 16383;
  } else if (fraction != 0) {
    const int shift = std::countl_zero(fraction);
    significand = fraction << shift;
    biased = 16383 + 63 - (exponentBias - 1 + fractionBits) - shift;
  } else {
    significand = 0;
    biased = 0;
  }
  return digitsOf(static_cast<Extended>(value), significand, static_cast<std::uint16_t>(sign | biased), out);
}

// The digits written out from their whole number.
bool written(bool finite, const WholeDigits& whole, DecimalDigits& out) {
  if (!finite) return false;
  out.sign = whole.sign;
  writeWhole(whole.whole, out.digits);
  out.count = whole.count;
  out.exponent = whole.exponent;
  return true;
}

}  // namespace

bool generateDigits(Extended value, DecimalDigits& out) {
  WholeDigits whole;
  return written(generateWholeDigits(value, whole), whole, out);
}

bool generateDigits(double value, DecimalDigits& out) {
  WholeDigits whole;
  return written(generateWholeDigits(value, whole), whole, out);
}

bool generateDigits(float value, DecimalDigits& out) {
  WholeDigits whole;
  return written(generateWholeDigits(value, whole), whole, out);
}

bool generateWholeDigits(Extended value, WholeDigits& out) {
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &value, sizeof value);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, raw, sizeof significand);
  std::memcpy(&signAndExponent, raw + 8, sizeof signAndExponent);
  return digitsOf(value, significand, signAndExponent, out);
}

bool generateWholeDigits(double value, WholeDigits& out) {
  if (fast_paths::references) [[unlikely]]
    return generateWholeDigits(static_cast<Extended>(value), out);
  return digitsOfNarrow<double, std::uint64_t, 52, 1023>(value, out);
}

bool generateWholeDigits(float value, WholeDigits& out) {
  if (fast_paths::references) [[unlikely]]
    return generateWholeDigits(static_cast<Extended>(value), out);
  return digitsOfNarrow<float, std::uint32_t, 23, 127>(value, out);
}

bool formatFree(Extended value, FreeText& out) {
  DecimalDigits d;
  if (!generateDigits(value, d)) return false;
  layoutFree(d, out);
  return true;
}

// The digits go in fixed pieces (copyBytes), not through a library call.
void layoutFree(const DecimalDigits& d, FreeText& out) {
  char* text = out.bytes;
  int length = 0;
  text[length++] = d.sign;

  const int count = d.count;
  const int exponent = d.exponent;
  // Where the digits after a point start and end, for the trimming.
  int fractionStart = -1;
  bool exponentForm = false;

  if (exponent == 0) {
    copyBytes(text + length, d.digits, static_cast<std::size_t>(count));
    length += count;
  } else if (inExponentForm(d)) {
    exponentForm = true;
    text[length++] = d.digits[0];
    text[length++] = '.';
    fractionStart = length;
    copyBytes(text + length, d.digits + 1, static_cast<std::size_t>(count - 1));
    length += count - 1;
  } else if (count > -exponent) {
    const int whole = count + exponent;
    copyBytes(text + length, d.digits, static_cast<std::size_t>(whole));
    length += whole;
    text[length++] = '.';
    fractionStart = length;
    copyBytes(text + length, d.digits + whole, static_cast<std::size_t>(-exponent));
    length += -exponent;
  } else {
    text[length++] = '.';
    fractionStart = length;
    copyBytes(text + length, d.digits, static_cast<std::size_t>(count));
    length += count;
  }

  // Trim the zeros that end the fraction, and a point left bare.
  if (fractionStart >= 0) {
    while (length > fractionStart && text[length - 1] == '0') --length;
    if (length == fractionStart) --length;
  }

  if (exponentForm) {
    const int x = shownExponent(d);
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

// A whole number below 10^15 (< 2^52) is exact in a double, and its free
// format is its own digits (a blank in front), so its printed form is the
// text's significant digits between two blanks.
int printedFormOfWholeText(const char* text, int length, char* out) {
  return printedFormOfWholeText(text, fieldFormOf(text, length), out);
}

int printedFormOfWholeText(const char* text, const FieldForm& form, char* out) {
  const int length = form.length;
  if (!form.plain || form.points || (form.digits & ~form.zeros) == 0) return -1;
  const int first = std::countr_one(form.blanks | form.zeros);
  const int digits = length - first;
  if (digits > 15) return -1;
  out[0] = ' ';
  for (int i = 0; i < digits; ++i) out[1 + i] = text[first + i];
  out[1 + digits] = ' ';
  return digits + 2;
}

}  // namespace tle
