#include "omm/tle_lines.h"

#include "omm/decimal_text.h"
#include "omm/epoch_text.h"

namespace tle::omm {

namespace {

using Columns = std::optional<std::string>;

std::optional<Decimal> number(std::string_view text) { return parseDecimal(text); }

// A whole number of the column, rounded at the units; nothing when negative.
Columns wholeNumber(std::string_view text) {
  std::optional<Decimal> value = number(text);
  if (!value) return std::nullopt;
  Columns digits = roundedDigits(*value, 0);
  if (!digits || (value->negative && *digits != "0")) return std::nullopt;
  return digits;
}

// The last n digits of a whole number, right-aligned in n columns.
Columns lastDigits(std::string_view text, std::size_t n) {
  Columns digits = wholeNumber(text);
  if (!digits) return std::nullopt;
  if (digits->size() > n) return digits->substr(digits->size() - n);
  return rightAligned(*digits, n);
}

// Not negative, `places` decimals, right-aligned in `width` columns.
Columns fixedColumns(std::string_view text, int places, std::size_t width) {
  std::optional<Decimal> value = number(text);
  if (!value) return std::nullopt;
  std::optional<FixedText> fixed = roundedFixed(*value, places);
  if (!fixed || fixed->negative) return std::nullopt;
  return rightAligned(fixed->wholeDigits + "." + fixed->fractionDigits, width);
}

Columns eccentricityColumns(std::string_view text) {
  std::optional<Decimal> value = number(text);
  if (!value) return std::nullopt;
  std::optional<FixedText> fixed = roundedFixed(*value, 7);
  if (!fixed || fixed->negative || fixed->wholeDigits != "0") return std::nullopt;
  return fixed->fractionDigits;
}

// A sign or blank, a point and 8 digits: " .00002489", "-.00000016".
Columns derivativeColumns(std::string_view text) {
  std::optional<Decimal> value = number(text);
  if (!value) return std::nullopt;
  std::optional<FixedText> fixed = roundedFixed(*value, 8);
  if (!fixed || fixed->wholeDigits != "0") return std::nullopt;
  return std::string(fixed->negative ? "-" : " ") + "." + fixed->fractionDigits;
}

// The two-line set's exponent form of 8 columns: a sign or blank, five
// digits of a mantissa below 1, the exponent's sign and digit: "-22483-4"
// for -0.22483e-4. Zero and values below 1e-10 give " 00000-0"; nothing
// for a value of 1e9 or more.
Columns exponentColumns(const Decimal& value) {
  const std::string zero = " 00000-0";
  if (value.digits.empty()) return zero;
  long exponent = value.exponent + static_cast<long>(value.digits.size());  // value = 0.d x 10^exponent
  if (exponent > 20) return std::nullopt;
  if (exponent < -20) return zero;
  Columns mantissa = roundedDigits(value, static_cast<int>(5 - exponent));
  if (!mantissa) return std::nullopt;
  if (mantissa->size() > 5) mantissa = "10000", ++exponent;
  if (exponent > 9) return std::nullopt;
  if (exponent < -9) return zero;
  std::string out = value.negative ? "-" : " ";
  out += std::string(5 - mantissa->size(), '0') + *mantissa;
  out += exponent < 0 ? '-' : '+';
  out += static_cast<char>('0' + (exponent < 0 ? -exponent : exponent));
  return out;
}

// "1958-002B" -> "58002B  "; anything else, 8 blanks.
std::string designatorColumns(std::string_view id) {
  const std::string blanks(8, ' ');
  if (id.size() < 9 || id.size() > 11 || id[4] != '-') return blanks;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u})
    if (id[i] < '0' || id[i] > '9') return blanks;
  for (std::size_t i = 8; i < id.size(); ++i)
    if (id[i] < 'A' || id[i] > 'Z') return blanks;
  std::string out = std::string(id.substr(2, 2)) + std::string(id.substr(5));
  out.resize(8, ' ');
  return out;
}

char lineChecksumDigit(std::string_view line) {
  int sum = 0;
  for (char c : line.substr(0, 68)) sum += (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? 1 : 0);
  return static_cast<char>('0' + sum % 10);
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

Columns catalogueColumns(std::string_view text) {
  Columns digits = wholeNumber(text);
  if (!digits || *digits == "0" || digits->size() > 6) return std::nullopt;
  if (digits->size() <= 5) return std::string(5 - digits->size(), '0') + *digits;
  static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // 10 to 33
  const int tenThousands = std::stoi(digits->substr(0, 2));
  if (tenThousands - 10 >= static_cast<int>(letters.size())) return std::nullopt;
  return letters[static_cast<std::size_t>(tenThousands - 10)] + digits->substr(2);
}

std::string skipReason(const ObjectLines& lines) {
  const std::string_view name = keywordName(lines.badKeyword);
  if (lines.fault.empty()) return "(no " + std::string(name) + ")";
  return "(" + std::string(name) + ": " + std::string(lines.fault) + ")";
}

ObjectLines twoLineSet(const OmmObject& object) {
  auto value = [&](Keyword k) -> std::string_view { return object.values[static_cast<std::size_t>(k)]; };
  auto blank = [&](Keyword k) { return value(k).find_first_not_of(" \t\r\n") == std::string_view::npos; };
  auto given = [&](Keyword k) { return object.present[static_cast<std::size_t>(k)] && !blank(k); };
  auto cut = [&](Keyword k) { return object.tooLong[static_cast<std::size_t>(k)]; };

  ObjectLines lines;
  const std::string_view name = value(Keyword::objectName);
  const std::size_t lineEnd = name.find_first_of("\r\n\x1a");
  // The name to show when the object is skipped: its name up to any line
  // end, or its catalogue number when it has no name.
  if (object.present[static_cast<std::size_t>(Keyword::objectName)]) {
    lines.nameLine = Text(name.substr(0, lineEnd));
  } else {
    lines.nameLine = Text(trimmed(value(Keyword::noradCatId)));
  }
  auto skip = [&](Keyword k, std::string_view why) {
    lines.badKeyword = k;
    lines.fault = why;
    return lines;
  };
  // The columns of a keyword, or why there are none.
  std::string_view why;
  auto columns = [&](Keyword k, Columns (*render)(std::string_view)) -> Columns {
    if (!given(k)) {
      why = {};
      return std::nullopt;
    }
    if (cut(k)) {
      why = fault::tooLong;
      return std::nullopt;
    }
    Columns c = render(value(k));
    if (!c)
      why = k == Keyword::epoch ? fault::notAnEpoch : parseDecimal(value(k)) ? fault::outOfRange : fault::notANumber;
    return c;
  };

  if (!object.present[static_cast<std::size_t>(Keyword::objectName)]) return skip(Keyword::objectName, {});
  if (cut(Keyword::objectName)) return skip(Keyword::objectName, fault::tooLong);
  if (lineEnd != std::string_view::npos) return skip(Keyword::objectName, fault::lineEnd);

  struct Field {
    Keyword keyword;
    Columns (*render)(std::string_view);
    Columns text;
  } fields[] = {
      {Keyword::noradCatId, [](std::string_view t) { return catalogueColumns(t); }, {}},
      {Keyword::epoch, [](std::string_view t) { return epochColumns(t); }, {}},
      {Keyword::elementSetNo, [](std::string_view t) { return lastDigits(t, 4); }, {}},
      {Keyword::inclination, [](std::string_view t) { return fixedColumns(t, 4, 8); }, {}},
      {Keyword::raOfAscNode, [](std::string_view t) { return fixedColumns(t, 4, 8); }, {}},
      {Keyword::argOfPericenter, [](std::string_view t) { return fixedColumns(t, 4, 8); }, {}},
      {Keyword::meanAnomaly, [](std::string_view t) { return fixedColumns(t, 4, 8); }, {}},
      {Keyword::eccentricity, eccentricityColumns, {}},
      {Keyword::meanMotion, [](std::string_view t) { return fixedColumns(t, 8, 11); }, {}},
      {Keyword::meanMotionDot, derivativeColumns, {}},
      {Keyword::revAtEpoch, [](std::string_view t) { return lastDigits(t, 5); }, {}},
  };
  for (Field& f : fields) {
    f.text = columns(f.keyword, f.render);
    if (!f.text) return skip(f.keyword, why);
  }
  const std::string& catalogue = *fields[0].text;
  const std::string& epoch = *fields[1].text;
  const std::string& elementSet = *fields[2].text;
  const std::string& inclination = *fields[3].text;
  const std::string& node = *fields[4].text;
  const std::string& perigee = *fields[5].text;
  const std::string& anomaly = *fields[6].text;
  const std::string& eccentricity = *fields[7].text;
  const std::string& motion = *fields[8].text;
  const std::string& derivative = *fields[9].text;
  const std::string& revolution = *fields[10].text;

  // Optional numbers: their defaults when they are not given, but a value
  // given that cannot be written skips the object.
  auto exponentForm = [](std::string_view t) -> Columns {
    std::optional<Decimal> v = parseDecimal(t);
    return v ? exponentColumns(*v) : std::nullopt;
  };
  std::string secondDerivative = " 00000-0";
  std::string drag = " 00000-0";
  char ephemeris = '0';
  if (given(Keyword::meanMotionDdot)) {
    Columns c = columns(Keyword::meanMotionDdot, exponentForm);
    if (!c) return skip(Keyword::meanMotionDdot, why);
    secondDerivative = *c;
  }
  if (given(Keyword::bstar)) {
    Columns c = columns(Keyword::bstar, exponentForm);
    if (!c) return skip(Keyword::bstar, why);
    drag = *c;
  }
  if (given(Keyword::ephemerisType)) {
    Columns c = columns(Keyword::ephemerisType, [](std::string_view t) -> Columns {
      Columns d = wholeNumber(t);
      return d && d->size() == 1 ? d : std::nullopt;
    });
    if (!c) return skip(Keyword::ephemerisType, why);
    ephemeris = (*c)[0];
  }

  char classification = 'U';
  if (given(Keyword::classificationType) && !cut(Keyword::classificationType)) {
    const std::string c = trimmed(value(Keyword::classificationType));
    if (c.size() == 1 && c[0] > ' ' && c[0] < 127) classification = c[0];
  }
  const std::string designator = given(Keyword::objectId) && !cut(Keyword::objectId)
                                     ? designatorColumns(trimmed(value(Keyword::objectId)))
                                     : std::string(8, ' ');

  std::string line1 = "1 " + catalogue + classification + ' ' + designator + ' ' + epoch + ' ' + derivative + ' ' +
                      secondDerivative + ' ' + drag + ' ' + ephemeris + ' ' + elementSet;
  std::string line2 = "2 " + catalogue + ' ' + inclination + ' ' + node + ' ' + eccentricity + ' ' + perigee + ' ' +
                      anomaly + ' ' + motion + revolution;
  line1 += lineChecksumDigit(line1);
  line2 += lineChecksumDigit(line2);

  lines.nameLine = Text(name);
  lines.line1 = Text(line1);
  lines.line2 = Text(line2);
  lines.complete = true;
  return lines;
}

}  // namespace tle::omm
