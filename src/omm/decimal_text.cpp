#include "omm/decimal_text.h"

namespace tle::omm {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An exponent beyond this is only ever "far too large" or "zero".
constexpr long exponentCap = 100000;

// Adds one to a run of decimal digits in place, with the carry.
void addOne(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::optional<Decimal> parseDecimal(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);

  Decimal value;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) value.negative = text[i++] == '-';
  bool anyDigit = false, point = false;
  long fractionDigits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      anyDigit = true;
      if (!(value.digits.empty() && c == '0')) {
        if (value.digits.size() > 4 * maxDigits) return std::nullopt;  // no column holds so many
        value.digits.push_back(c);
      }
      if (point) ++fractionDigits;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (exponent < exponentCap) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  // Trailing zeros of the digits move into the exponent.
  std::size_t last = value.digits.find_last_not_of('0');
  long trailing = 0;
  if (last == std::string::npos) {
    value.digits.clear();
  } else {
    trailing = static_cast<long>(value.digits.size() - last - 1);
    value.digits.resize(last + 1);
  }
  value.exponent = exponent - fractionDigits + trailing;
  if (value.digits.empty()) value.negative = false, value.exponent = 0;
  return value;
}

std::optional<std::string> roundedDigits(const Decimal& value, int places) {
  if (value.digits.empty()) return std::string("0");
  const long shift = value.exponent + places;  // the value x 10^places = digits x 10^shift
  const auto count = static_cast<long>(value.digits.size());
  if (shift >= 0) {
    if (count + shift > static_cast<long>(maxDigits)) return std::nullopt;
    return value.digits + std::string(static_cast<std::size_t>(shift), '0');
  }
  const long kept = count + shift;        // digits left of the rounding place
  if (kept < 0) return std::string("0");  // below half a unit of the last place
  std::string whole = value.digits.substr(0, static_cast<std::size_t>(kept));
  const std::string_view cut = std::string_view(value.digits).substr(static_cast<std::size_t>(kept));
  // cut is not empty and ends in a non-zero digit (trailing zeros are gone).
  bool up = false;
  if (cut[0] > '5') {
    up = true;
  } else if (cut[0] == '5') {
    const bool exactHalf = cut.size() == 1;
    const bool odd = !whole.empty() && ((whole.back() - '0') % 2 == 1);
    up = !exactHalf || odd;
  }
  if (whole.empty()) whole = "0";
  if (up) addOne(whole);
  const std::size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? std::string("0") : whole.substr(first);
  if (whole.size() > maxDigits) return std::nullopt;
  return whole;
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
