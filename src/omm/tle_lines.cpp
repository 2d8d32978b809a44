#include "omm/tle_lines.h"

#include "elements/line_layout.h"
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
// for -0.22483e-4. Zero, values below 1e-10 and what cannot be read give
// " 00000-0".
std::string exponentColumns(std::string_view text) {
  const std::string zero = " 00000-0";
  std::optional<Decimal> value = number(text);
  if (!value || value->digits.empty()) return zero;
  long exponent = value->exponent + static_cast<long>(value->digits.size());  // value = 0.d x 10^exponent
  if (exponent < -20 || exponent > 20) return zero;
  Columns mantissa = roundedDigits(*value, static_cast<int>(5 - exponent));
  if (!mantissa) return zero;
  if (mantissa->size() > 5) mantissa = "10000", ++exponent;
  if (exponent < -9 || exponent > 9) return zero;
  std::string out = value->negative ? "-" : " ";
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
  for (char c : line.substr(0, element_line::summedColumns))
    sum += element_line::checksumValue(static_cast<unsigned char>(c));
  return element_line::checksumDigit(sum);
}

constexpr auto widthOf(element_line::Field field) { return static_cast<std::size_t>(field.width); }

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

ObjectLines twoLineSet(const OmmObject& object) {
  auto value = [&](Keyword k) -> std::string_view { return object.values[static_cast<std::size_t>(k)]; };
  auto usable = [&](Keyword k) {
    const auto i = static_cast<std::size_t>(k);
    return object.present[i] && !object.tooLong[i];
  };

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

  for (Keyword k : {Keyword::objectName, Keyword::noradCatId, Keyword::epoch, Keyword::elementSetNo,
                    Keyword::inclination, Keyword::raOfAscNode, Keyword::argOfPericenter, Keyword::meanAnomaly,
                    Keyword::eccentricity, Keyword::meanMotion, Keyword::meanMotionDot, Keyword::revAtEpoch})
    if (!usable(k)) return lines;
  if (lineEnd != std::string_view::npos) return lines;

  const Columns catalogue = catalogueColumns(value(Keyword::noradCatId));
  const Columns epoch = epochColumns(value(Keyword::epoch));
  const Columns elementSet = lastDigits(value(Keyword::elementSetNo), widthOf(element_line::elementSet));
  const Columns derivative = derivativeColumns(value(Keyword::meanMotionDot));
  const Columns inclination = fixedColumns(value(Keyword::inclination), 4, widthOf(element_line::inclination));
  const Columns node = fixedColumns(value(Keyword::raOfAscNode), 4, widthOf(element_line::node));
  const Columns eccentricity = eccentricityColumns(value(Keyword::eccentricity));
  const Columns perigee = fixedColumns(value(Keyword::argOfPericenter), 4, widthOf(element_line::perigee));
  const Columns anomaly = fixedColumns(value(Keyword::meanAnomaly), 4, widthOf(element_line::anomaly));
  const Columns motion = fixedColumns(value(Keyword::meanMotion), 8, widthOf(element_line::motion));
  const Columns revolution = lastDigits(value(Keyword::revAtEpoch), widthOf(element_line::revolution));
  for (const Columns* c : {&catalogue, &epoch, &elementSet, &derivative, &inclination, &node, &eccentricity, &perigee,
                           &anomaly, &motion, &revolution})
    if (!*c) return lines;

  char classification = 'U';
  if (usable(Keyword::classificationType)) {
    const std::string c = trimmed(value(Keyword::classificationType));
    if (c.size() == 1 && c[0] > ' ' && c[0] < 127) classification = c[0];
  }
  char ephemeris = '0';
  if (usable(Keyword::ephemerisType)) {
    const std::string e = trimmed(value(Keyword::ephemerisType));
    if (e.size() == 1 && e[0] >= '0' && e[0] <= '9') ephemeris = e[0];
  }
  const std::string designator =
      usable(Keyword::objectId) ? designatorColumns(trimmed(value(Keyword::objectId))) : std::string(8, ' ');
  const std::string secondDerivative =
      usable(Keyword::meanMotionDdot) ? exponentColumns(value(Keyword::meanMotionDdot)) : " 00000-0";
  const std::string drag = usable(Keyword::bstar) ? exponentColumns(value(Keyword::bstar)) : " 00000-0";

  std::string line1 = "1 " + *catalogue + classification + ' ' + designator + ' ' + *epoch + ' ' + *derivative + ' ' +
                      secondDerivative + ' ' + drag + ' ' + ephemeris + ' ' + *elementSet;
  std::string line2 = "2 " + *catalogue + ' ' + *inclination + ' ' + *node + ' ' + *eccentricity + ' ' + *perigee +
                      ' ' + *anomaly + ' ' + *motion + *revolution;
  line1 += lineChecksumDigit(line1);
  line2 += lineChecksumDigit(line2);

  lines.nameLine = Text(name);
  lines.line1 = Text(line1);
  lines.line2 = Text(line2);
  lines.complete = true;
  return lines;
}

}  // namespace tle::omm
