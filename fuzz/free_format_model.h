// A model of the free-format text and of the block's numeric pictures,
// worked on the text alone: the shapes a free-format text may take, its
// parts, and the field a picture makes of it. The format fuzzer checks the
// system's number texts against it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tle::fuzz {

// A plain range comparison, so a byte above 127 simply answers false, whether char is signed or
// not.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a free-format text.
struct FreeParts {
  bool negative = false;
  std::string intDigits, fracDigits;
  bool hasPoint = false, hasExponent = false;
  int exponent = 0;
  // Significant digits (no leading or trailing zeros; empty for zero) and
  // the decimal exponent of the first of them.
  std::string significant;
  int firstExponent = 0;
};

// Checks the shape of a free-format text and takes it apart; a message on
// a bad shape.
inline const char* parseFree(std::string_view t, FreeParts& p) {
  // Every index below rests on this check: the body between the sign position and the trailing
  // blank has at least one byte. The digit strings are appended to, so p must come in freshly
  // constructed.
  if (t.size() < 3 || t.size() > 24) return "length outside 3..24";
  for (char c : t)
    if (std::string_view(" -+.E0123456789").find(c) == std::string_view::npos) return "a byte outside \" -+.E0-9\"";
  if (t[0] != ' ' && t[0] != '-') return "no sign position";
  if (t.back() != ' ' || t[t.size() - 2] == ' ') return "not one trailing blank";
  p.negative = t[0] == '-';
  std::string_view body = t.substr(1, t.size() - 2);
  std::size_t i = 0;
  while (i < body.size() && isDigit(body[i])) p.intDigits += body[i++];
  if (i < body.size() && body[i] == '.') {
    p.hasPoint = true;
    ++i;
    while (i < body.size() && isDigit(body[i])) p.fracDigits += body[i++];
    if (p.fracDigits.empty()) return "a point without digits after it";
    if (p.fracDigits.back() == '0') return "a fraction zero not trimmed";
  }
  if (i < body.size() && body[i] == 'E') {
    p.hasExponent = true;
    // The length is tested first, so the four reads after it stay inside the body.
    if (body.size() - i != 5 || (body[i + 1] != '+' && body[i + 1] != '-') || !isDigit(body[i + 2]) ||
        !isDigit(body[i + 3]) || !isDigit(body[i + 4]))
      return "an exponent that is not E, a sign and three digits";
    p.exponent = std::atoi(std::string(body.substr(i + 2, 3)).c_str());
    if (body[i + 1] == '-') p.exponent = -p.exponent;
    if (p.intDigits.size() != 1 || p.intDigits == "0") return "an exponent form without one leading digit 1-9";
    i += 5;
  }
  if (i != body.size()) return "bytes after the number";
  if (p.intDigits.empty() && !p.hasPoint) return "no digits";
  if (p.intDigits.size() > 1 && p.intDigits[0] == '0') return "a leading zero";
  if (p.intDigits == "0" && p.hasPoint) return "a \"0\" before the point";
  if (p.intDigits.size() + p.fracDigits.size() > 17) return "more than 17 digits";
  // Reading fracDigits[0] is sound here: without integer digits there must be a point, and a point
  // without digits was refused above.
  if (p.intDigits.empty() && p.fracDigits[0] == '0') return "a fraction form below 0.1";

  std::string all = p.intDigits + p.fracDigits;
  // " 123.45 " gives 2, " .25 " gives -1 and " 1.5E-004 " gives -4.
  int first = static_cast<int>(p.intDigits.size()) - 1 + p.exponent;
  std::size_t lead = 0;
  // After the checks above only the text " 0 " still has a leading zero; it leaves no significant
  // digits, and the exponent is then set to 0.
  while (lead < all.size() && all[lead] == '0') {
    ++lead;
    --first;
  }
  all.erase(0, lead);
  while (!all.empty() && all.back() == '0') all.pop_back();
  p.significant = all;
  p.firstExponent = all.empty() ? 0 : first;
  if (all.empty() && p.negative) return "a minus zero";
  return nullptr;
}

// The picture rules, worked on the free-format text.
inline std::string pictureModel(std::string_view freeText, int width, int intPlaces, int decPlaces) {
  // Built from the unrounded text: " 1.5 " becomes "%1.5 " and "-1.5 " becomes "%-1.5 ", trailing
  // blank included.
  std::string overflow = "%" + std::string(freeText[0] == ' ' ? freeText.substr(1) : freeText);
  bool negative = false, fraction = false;
  std::string digits;
  int intCount = 0, fracCount = 0, x = 0;
  for (std::size_t i = freeText[0] == ' ' ? 1 : 0; i < freeText.size(); ++i) {
    char c = freeText[i];
    if (c == '-') {
      negative = true;
    } else if (c == '.') {
      fraction = true;
    } else if (isDigit(c)) {
      digits += c;
      // The two counts together equal the length of digits; the steps below keep that, since the
      // point exists only as intCount.
      ++(fraction ? fracCount : intCount);
    } else if (c == 'E') {
      std::size_t j = i + 1;
      bool minus = j < freeText.size() && freeText[j] == '-';
      if (j < freeText.size() && (freeText[j] == '+' || freeText[j] == '-')) ++j;
      for (int n = 0; n < 3 && j < freeText.size() && isDigit(freeText[j]); ++n, ++j) x = 10 * x + (freeText[j] - '0');
      if (minus) x = -x;
      break;
    } else {
      break;
    }
  }
  if (x != 0) {
    // So small a value shows as zero and loses its sign, whereas a negative value rounded to zero
    // further down keeps it ("-0.0000").
    if (x < -36) {
      digits = "0";
      intCount = 1;
      fracCount = 0;
      negative = false;
    } else {
      // Moves the point by x and fills with zeros: "1.5E-004" becomes digits "00015" with intCount
      // 0, "1.5E+003" becomes "1500" with intCount 4.
      intCount += x;
      fracCount -= x;
      if (intCount < 0) {
        digits.insert(0, static_cast<std::size_t>(-intCount), '0');
        intCount = 0;
      }
      if (fracCount < 0) {
        digits.append(static_cast<std::size_t>(-fracCount), '0');
        fracCount = 0;
      }
    }
  }
  if (fracCount > decPlaces) {
    // The first digit to be dropped; it exists because fracCount is larger than decPlaces.
    std::size_t k = static_cast<std::size_t>(intCount + decPlaces);
    if (digits[k] >= '5') {
      std::size_t j = k;
      while (j > 0 && digits[j - 1] == '9') digits[--j] = '0';
      if (j > 0) {
        ++digits[j - 1];
      } else {
        // The carry ran through every kept digit: 99999.99996 with four decimals becomes
        // 100000.0000, so intCount grows to 6. The test against intPlaces must therefore come
        // after the rounding.
        digits.insert(0, "1");
        ++intCount;
      }
    }
    digits.resize(static_cast<std::size_t>(intCount + decPlaces));
    fracCount = decPlaces;
  } else if (fracCount < decPlaces) {
    digits.append(static_cast<std::size_t>(decPlaces - fracCount), '0');
    fracCount = decPlaces;
  }
  if (intCount > intPlaces) return overflow;
  std::string field = intCount == 0 ? (intPlaces > 0 ? "0" : "") : digits.substr(0, static_cast<std::size_t>(intCount));
  if (decPlaces > 0) field += "." + digits.substr(static_cast<std::size_t>(intCount));
  if (negative) field.insert(0, "-");
  // The sign takes a column too: -12345 passes the intPlaces test of "#####" but needs six bytes,
  // so it overflows.
  if (static_cast<int>(field.size()) > width) return overflow;
  return std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field;
}

}  // namespace tle::fuzz
