#include "textnum/text_number.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textnum/fast_paths.h"
#include "textnum/field_form.h"
#include "textnum/power_of_ten.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit of the radix form ("0"-"9", "A"-"Z" either case),
// or 36 for a byte that is no digit of any radix.
unsigned radixDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
  return 36;
}

// The radix form after its "&", which starts at text[i].
Extended readRadix(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  if (i == n) return 0.0L;
  unsigned radix = 8;
  switch (text[i]) {
    case 'H':
    case 'h':
      radix = 16;
      ++i;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      ++i;
      break;
    case 'B':
    case 'b':
      radix = 2;
      ++i;
      break;
    default:
      break;  // the byte is the first digit
  }
  if (i == n || radixDigitValue(text[i]) >= radix) return 0.0L;
  std::uint32_t v = 0;
  for (; i < n; ++i) {
    unsigned digit = radixDigitValue(text[i]);
    if (digit >= radix) break;
    v = v * radix + digit;
    if (v > 0xFFFFu) return 0.0L;
  }
  return static_cast<Extended>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
}

// The decimal form starting at text[i].
Extended readDecimal(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && text[i] == '+') {
    ++i;
  } else if (i < n && text[i] == '-') {
    negative = true;
    ++i;
  }

  std::uint64_t whole = 0;  // M: all digits read, the point ignored
  int digitCount = 0;
  int fractionDigits = 0;
  auto takeDigit = [&](char c) {
    // Past the limit the result is +0 anyway; only the count matters.
    if (digitCount < maxDecimalDigits) whole = whole * 10 + static_cast<unsigned>(c - '0');
    ++digitCount;
  };
  for (; i < n && isDecimalDigit(text[i]); ++i) takeDigit(text[i]);
  if (i < n && text[i] == '.') {
    for (++i; i < n && isDecimalDigit(text[i]); ++i) {
      takeDigit(text[i]);
      ++fractionDigits;
    }
  }
  if (digitCount == 0 || digitCount > maxDecimalDigits) return 0.0L;

  int e = -fractionDigits;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool exponentNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    int x = 0;
    bool anyDigit = false;
    for (; i < n && isDecimalDigit(text[i]); ++i) {
      x = 10 * x + (text[i] - '0');
      if (x > maxExponentDigits) return 0.0L;
      anyDigit = true;
    }
    if (!anyDigit) return 0.0L;
    e = exponentNegative ? e - x : e + x;
    if (e < -exponentLimit || e > exponentLimit) return 0.0L;
  }

  // M is below 10^18 < 2^63: exact in the extended format.
  const Extended m = static_cast<Extended>(whole);
  Extended r;
  if (e >= 0) {
    PowerOfTen power = powerOfTen(e);
    Extended product = m * power.m;  // rounded to 64 bits
    r = product * powerOfTwo(power.q);
  } else {
    PowerOfTen power = powerOfTen(-e);
    Extended quotient = m / power.m;  // rounded to 64 bits
    r = quotient * powerOfTwo(-power.q);
  }
  return negative ? -r : r;
}

}  // namespace

Extended readNumberExact(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i == text.size()) return 0.0L;
  if (text[i] == '&') return readRadix(text, i + 1);
  return readDecimal(text, i);
}

namespace {

bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace

// The plain decimal form, the form of every element field: at most 18
// digits, no exponent letter. Its value is M / 10^F, and with 10^F = m * 2^q
// exact, M / m rounded to 64 bits and then scaled by 2^-q (the reference
// path) is the same single rounding as M / 10^F itself, because a scaling
// by a power of two neither rounds nor moves a rounding boundary. Every
// other text takes the reference path.
Extended readNumber(std::string_view text) {
  if (fast_paths::references) [[unlikely]]
    return readNumberExact(text);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  // The digits before and after the point, the point ignored; counted by
  // where their runs end.
  std::uint64_t whole = 0;
  const char* const integerStart = p;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit > 9) break;
    whole = whole * 10 + digit;
  }
  int digitCount = static_cast<int>(p - integerStart);
  int fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p < end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
      if (digit > 9) break;
      whole = whole * 10 + digit;
    }
    fractionDigits = static_cast<int>(p - fractionStart);
    digitCount += fractionDigits;
  }
  if (digitCount == 0 || digitCount > maxDecimalDigits || (p < end && isExponentLetter(*p))) {
    return readNumberExact(text);
  }
  const Extended m = static_cast<Extended>(whole);  // below 10^18: exact
  const Extended r = fractionDigits == 0 ? m : m / exactPowersOfTen[fractionDigits];
  return negative ? -r : r;
}

namespace {}  // namespace

// A text of blanks and then digits with at most one point, all of it
// (length L <= 16), is the decimal form without sign or exponent. With its
// bytes at places 10^15 down to 10^(16-L), the blanks and the point as
// zero digits, it reads as N < 10^16. Without a point the digits' whole
// number M is N / 10^(16-L), exactly. With the point at index p the digits
// after it are B = N mod 10^(15-p), those before it stand one place too
// high, so M * 10^(16-L) = (N - B) / 10 + B, exact below 2^64, and
// M / 10^F (F = L-1-p fraction digits) equals that number divided by
// 10^(15-p): the same quotient of exact operands, so the same single
// rounding as readNumber's. Any other text takes readNumber.
Extended readFieldNumber(const char* text, int length) { return readFieldNumber(text, fieldFormOf(text, length)); }

Extended readFieldNumber(const char* text, const FieldForm& form) {
  const int length = form.length;
  if (fast_paths::references) [[unlikely]]
    return readNumberExact({text, static_cast<std::size_t>(length)});
  if (!form.plain) return readNumber({text, static_cast<std::size_t>(length)});
  char bytes[fieldFormRoom];
  std::memcpy(bytes, text, sizeof bytes);
  if (form.points) bytes[form.point] = '0';
  // Digits their value, blanks (and the point made "0") zero.
  std::uint64_t high, low;
  std::memcpy(&high, bytes, 8);
  std::memcpy(&low, bytes + 8, 8);
  high &= 0x0F0F0F0F0F0F0F0Fu;
  low &= 0x0F0F0F0F0F0F0F0Fu;
  if (length < 16) {
    // Bytes past the text count as zero digits.
    if (length <= 8) {
      high &= length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
      low = 0;
    } else {
      low &= (std::uint64_t{1} << (8 * (length - 8))) - 1;
    }
  }
  static_assert(std::endian::native == std::endian::little);  // byte i of a word at bits 8i
  if (!form.points) {
    // A whole number: the text moved to the end of the sixteen bytes (the
    // 128-bit string high, low shifted by the bytes it lacks), so that its
    // last digit takes the lowest place; no division.
    const int missing = 16 - length;
    if (missing >= 8) {
      low = high << (8 * (missing - 8));
      high = 0;
    } else if (missing > 0) {
      low = (low << (8 * missing)) | (high >> (64 - 8 * missing));
      high <<= 8 * missing;
    }
    return static_cast<Extended>(eightDigits(high) * 100000000u + eightDigits(low));
  }
  const std::uint64_t n = eightDigits(high) * 100000000u + eightDigits(low);
  // The digits after the point alone (those up to it cleared) are n's
  // remainder by 10^(15 - p); without them, n holds the point's zero digit,
  // which a division by 10 takes out.
  const int p = form.point;
  auto from = [](std::uint64_t word, int first) {  // the word's bytes from `first` on
    return first >= 8 ? 0 : first <= 0 ? word : word & (~std::uint64_t{0} << (8 * first));
  };
  const std::uint64_t after = eightDigits(from(high, p + 1)) * 100000000u + eightDigits(from(low, p + 1 - 8));
  const std::uint64_t m = (n - after) / 10 + after;
  return static_cast<Extended>(m) / exactPowersOfTen[15 - p];
}

}  // namespace tle
