#include "omm/decimal_text.h"

#include <cstring>

namespace tle::omm {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An exponent beyond this is only ever "far too large" or "zero".
constexpr long exponentCap = 100000;

}  // namespace

std::optional<Decimal> parseDecimal(std::string_view text) {
  Decimal value;
  if (!parseDecimal(text, value)) return std::nullopt;
  return value;
}

bool parseDecimal(std::string_view text, Decimal& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  const char* at = text.data() + begin;
  const char* const stop = text.data() + end;

  value.negative = false;
  if (at < stop && (*at == '+' || *at == '-')) value.negative = *at++ == '-';
  bool anyDigit = false;
  long fractionDigits = 0;
  std::size_t count = 0;    // digits kept, trailing zeros included
  std::size_t nonZero = 0;  // digits kept up to the last one that is not zero
  // The whole part, then after a point the fraction: leading zeros are not
  // kept, every other digit is.
  auto digitRun = [&](bool fraction) {
    const char* const from = at;
    for (; at < stop; ++at) {
      const char c = *at;
      if (static_cast<unsigned char>(c - '0') > 9) break;
      if (count == 0 && c == '0') continue;
      if (count == maxSignificant) return false;  // no column holds so many
      value.digitBytes[count++] = c;
      if (c != '0') nonZero = count;
    }
    if (at != from) anyDigit = true;
    if (fraction) fractionDigits = static_cast<long>(at - from);
    return true;
  };
  if (!digitRun(false)) return false;
  if (at < stop && *at == '.') {
    ++at;
    if (!digitRun(true)) return false;
  }
  if (!anyDigit) return false;
  long exponent = 0;
  if (at < stop && (*at == 'e' || *at == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < stop && (*at == '+' || *at == '-')) negativeExponent = *at++ == '-';
    if (at == stop) return false;
    for (; at < stop && isDigit(*at); ++at) {
      if (exponent < exponentCap) exponent = exponent * 10 + (*at - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (at != stop) return false;
  // Trailing zeros of the digits move into the exponent.
  const auto trailing = static_cast<long>(count - nonZero);
  value.count = nonZero;
  value.exponent = exponent - fractionDigits + trailing;
  if (value.count == 0) value.negative = false, value.exponent = 0;
  return true;
}

bool roundDigits(const Decimal& value, int places, WholeDigits& out) {
  out.count = 0;
  if (value.count == 0) {
    out.bytes[0] = '0';
    out.count = 1;
    return true;
  }
  const long shift = value.exponent + places;  // the value x 10^places = digits x 10^shift
  const auto count = static_cast<long>(value.count);
  if (shift >= 0) {
    if (count + shift > static_cast<long>(maxDigits)) return false;
    std::memcpy(out.bytes.data(), value.digitBytes.data(), value.count);
    std::memset(out.bytes.data() + value.count, '0', static_cast<std::size_t>(shift));
    out.count = static_cast<std::size_t>(count + shift);
    return true;
  }
  const long kept = count + shift;  // digits left of the rounding place
  if (kept < 0) {                   // below half a unit of the last place
    out.bytes[0] = '0';
    out.count = 1;
    return true;
  }
  if (kept > static_cast<long>(maxDigits)) return false;
  const auto k = static_cast<std::size_t>(kept);
  // The cut digits are not empty and end in a non-zero digit (trailing
  // zeros are gone).
  const char first = value.digitBytes[k];
  bool up = false;
  if (first > '5') {
    up = true;
  } else if (first == '5') {
    const bool exactHalf = value.count == k + 1;
    const bool odd = k > 0 && ((value.digitBytes[k - 1] - '0') % 2 == 1);
    up = !exactHalf || odd;
  }
  // One place in front for the carry.
  char* const digits = out.bytes.data() + 1;
  std::memcpy(digits, value.digitBytes.data(), k);
  std::size_t n = k;
  if (n == 0) digits[n++] = '0';
  std::size_t from = 1;  // where the number starts in out.bytes
  if (up) {
    std::size_t i = n;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
      ++digits[i - 1];
    } else {
      out.bytes[0] = '1';
      from = 0;
    }
  }
  std::size_t length = n + (1 - from);
  // No leading zeros, but "0" for zero.
  while (length > 1 && out.bytes[from] == '0') ++from, --length;
  if (length > maxDigits) return false;
  std::memmove(out.bytes.data(), out.bytes.data() + from, length);
  out.count = length;
  return true;
}

std::optional<std::string> roundedDigits(const Decimal& value, int places) {
  WholeDigits digits;
  if (!roundDigits(value, places, digits)) return std::nullopt;
  return std::string(digits.view());
}

std::optional<FixedText> roundedFixed(const Decimal& value, int places) {
  std::optional<std::string> digits = roundedDigits(value, places);
  if (!digits) return std::nullopt;
  const auto p = static_cast<std::size_t>(places);
  if (digits->size() <= p) digits->insert(0, p + 1 - digits->size(), '0');
  FixedText fixed;
  fixed.wholeDigits = digits->substr(0, digits->size() - p);
  fixed.fractionDigits = digits->substr(digits->size() - p);
  fixed.negative = value.negative && digits->find_first_not_of('0') != std::string::npos;
  return fixed;
}

std::optional<std::string> rightAligned(std::string_view text, std::size_t width) {
  if (text.size() > width) return std::nullopt;
  return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace tle::omm
