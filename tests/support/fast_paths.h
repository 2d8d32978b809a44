// The conversion's short ways checked against the rules as they are
// stated: for the tests, the comparison tool of bench/ and the fuzzer.
//
// Each short way has its reference here or beside it in the product:
//   readNumber           readNumberExact (text_number.h)
//   generateDigits       digitsByPowers below: the product s * m rounded to
//                        64 bits, then scaled by 2^(e + q), as the rule says
//   formatNumberInField  PictureFormatter::formatPictureNumberByFreeText:
//                        the free-format text formed and read back
//   composeBlock         referenceBlock below: the field extraction by the
//                        string primitives (slice, concat, overwriteSlice),
//                        readNumberExact, every picture by its free-format
//                        text, and the block checksum byte by byte
// A comparison gives an empty text when both ways agree, and otherwise a
// line that says where they part.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/block_sum.h"
#include "conversion/block_writer.h"
#include "conversion/element_fields.h"
#include "conversion/scanner.h"
#include "conversion/standard_set.h"
#include "textnum/extended.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/picture_from_text.h"
#include "textnum/power_of_ten.h"
#include "textnum/text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle::fastpaths {

// The bytes of an extended value that hold it (sign of zero included).
inline std::string bitsOf(Extended value) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &value, 10);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (int i = 9; i >= 0; --i) {
    text += hex[raw[i] >> 4];
    text += hex[raw[i] & 15];
  }
  return text;
}

inline std::string inQuotes(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// readNumber against readNumberExact: the same 80 bits.
// And readFieldNumber of texts that fit its buffer, the bytes after the
// text digits (which must not count).
inline std::string compareReading(std::string_view text) {
  const Extended fast = readNumber(text);
  const Extended exact = readNumberExact(text);
  if (bitsOf(fast) != bitsOf(exact)) {
    return "readNumber " + inQuotes(text) + ": " + bitsOf(fast) + ", by the rule " + bitsOf(exact);
  }
  if (text.size() > static_cast<std::size_t>(fieldNumberRoom)) return {};
  char buffer[fieldNumberRoom];
  std::memset(buffer, '3', sizeof buffer);
  std::memcpy(buffer, text.data(), text.size());
  const Extended field = readFieldNumber(buffer, static_cast<int>(text.size()));
  if (bitsOf(field) == bitsOf(exact)) return {};
  return "readFieldNumber " + inQuotes(text) + ": " + bitsOf(field) + ", by the rule " + bitsOf(exact);
}

// The digits by the rule's own steps 3 to 10, with the power of ten as m and
// q from powerOfTen: the reference for generateDigits.
inline bool digitsByPowers(Extended value, DecimalDigits& out) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &value, 10);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, raw, 8);
  std::memcpy(&signAndExponent, raw + 8, 2);
  const int biased = signAndExponent & 0x7FFF;
  if (biased == 0x7FFF) return false;
  out = DecimalDigits{};
  if (biased == 0 || (significand >> 63) == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return true;
  }
  out.sign = (signAndExponent & 0x8000) != 0 ? '-' : ' ';
  const int e = biased - 16383;
  const Extended s = static_cast<Extended>(significand) * powerOfTwo(-63);
  const int k = static_cast<int>(roundToWhole(static_cast<Extended>(e) * log10OfTwo));
  auto writeDigits = [&out](std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::memcpy(out.digits, digits.data(), digits.size());
    out.count = static_cast<int>(digits.size());
  };
  if (k >= 0 && k <= 15 && e >= 0 && (significand & ((std::uint64_t{1} << (63 - e)) - 1)) == 0) {
    writeDigits(significand >> (63 - e));
    return true;
  }
  int exponent = k - 15;
  const PowerOfTen power = powerOfTen(15 - k);
  const Extended product = s * power.m;
  Extended y = product * powerOfTwo(e + power.q);
  if (y > 1e16L) {
    y = y / 10;
    ++exponent;
  } else if (y < 1e15L) {
    y = y * 10;
    --exponent;
  }
  writeDigits(static_cast<std::uint64_t>(roundToWhole(y)));
  out.exponent = exponent;
  return true;
}

template <typename Number>
inline std::string compareDigits(Number number) {
  const auto value = static_cast<Extended>(number);
  DecimalDigits fast, reference;
  const bool fastOk = generateDigits(value, fast);
  const bool referenceOk = digitsByPowers(value, reference);
  if (fastOk != referenceOk) return "generateDigits " + bitsOf(value) + ": one way fails";
  if (!fastOk) return {};
  const std::string a(fast.digits, static_cast<std::size_t>(fast.count));
  const std::string b(reference.digits, static_cast<std::size_t>(reference.count));
  if (fast.sign == reference.sign && a == b && fast.exponent == reference.exponent) return {};
  return "generateDigits " + bitsOf(value) + ": " + fast.sign + a + "E" + std::to_string(fast.exponent) +
         ", by the rule " + reference.sign + b + "E" + std::to_string(reference.exponent);
}

// formatNumberInField against the picture by its free-format text.
template <typename Number>
inline std::string comparePicture(std::string_view picture, Number number) {
  const auto value = static_cast<Extended>(number);
  char out[512];
  const int length = formatNumberInField(value, numericField(picture), out);
  PictureFormatter byText;
  byText.setPicture(picture);
  const std::string reference(byText.formatPictureNumberByFreeText(value));
  const std::string fast(out, static_cast<std::size_t>(length));
  if (fast == reference) return {};
  return "picture " + inQuotes(picture) + " of " + bitsOf(value) + ": " + inQuotes(fast) + ", by the rule " +
         inQuotes(reference);
}

// A picture formed from a field's text (`form`, e.g. formatTextInField),
// where it takes the text, against the picture by the free-format text of
// `value`, the double the text stands for. The bytes after the text in its
// buffer are digits, which must not show. `what` names the text.
template <typename FromText>
std::string compareFromText(std::string_view picture, std::string_view text, FromText form, double value,
                            const char* what) {
  char buffer[textRoom];
  std::memset(buffer, '7', sizeof buffer);
  std::memcpy(buffer, text.data(), text.size());
  char out[512];
  const int length = form(buffer, static_cast<int>(text.size()), numericField(picture), out);
  if (length < 0) return {};
  PictureFormatter byText;
  byText.setPicture(picture);
  const std::string reference(byText.formatPictureNumberByFreeText(static_cast<Extended>(value)));
  const std::string fast(out, static_cast<std::size_t>(length));
  if (fast == reference) return {};
  return "picture " + inQuotes(picture) + " of " + what + " " + inQuotes(text) + ": " + inQuotes(fast) +
         ", by the rule " + inQuotes(reference);
}

// formatTextInField of a field's text against the picture of the double
// read from it.
inline std::string compareTextPicture(std::string_view picture, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(textRoom)) return {};
  const double value = static_cast<double>(readNumberExact(text));
  auto form = [](const char* t, int n, const NumericField& f, char* out) { return formatTextInField(t, n, f, out); };
  return compareFromText(picture, text, form, value, "the text");
}

// formatFractionTextInField of an eccentricity-like text against the
// picture of its double: the number read, divided by ten once per byte of
// the text, each quotient in the extended format and stored as a double.
inline std::string compareFractionPicture(std::string_view picture, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(textRoom)) return {};
  double value = static_cast<double>(readNumberExact(text));
  for (std::size_t i = 0; i < text.size(); ++i) value = static_cast<double>(static_cast<Extended>(value) / 10.0L);
  auto form = [](const char* t, int n, const NumericField& f, char* out) {
    return formatFractionTextInField(t, n, f, out);
  };
  return compareFromText(picture, text, form, value, "the fraction text");
}

// printedFormOfWholeText, where it takes the text, against the printed
// form of the double read from it.
inline std::string comparePrintedWhole(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(fieldFormRoom)) return {};
  char buffer[fieldFormRoom];
  std::memset(buffer, '5', sizeof buffer);
  std::memcpy(buffer, text.data(), text.size());
  char out[64];
  const int length = printedFormOfWholeText(buffer, static_cast<int>(text.size()), out);
  if (length < 0) return {};
  const FreeText reference = printedForm(static_cast<Extended>(static_cast<double>(readNumberExact(text))));
  const std::string fast(out, static_cast<std::size_t>(length));
  if (fast == reference.view()) return {};
  return "printed form of the text " + inQuotes(text) + ": " + inQuotes(fast) + ", by the rule " +
         inQuotes(reference.view());
}

// formatWholeInField, where it takes the number, against the picture by the
// free-format text.
inline std::string compareWholePicture(std::string_view picture, int value) {
  char out[512];
  const int length = formatWholeInField(value, numericField(picture), out);
  if (length < 0) return {};
  PictureFormatter byText;
  byText.setPicture(picture);
  const std::string reference(byText.formatPictureNumberByFreeText(static_cast<Extended>(value)));
  const std::string fast(out, static_cast<std::size_t>(length));
  if (fast == reference) return {};
  return "picture " + inQuotes(picture) + " of " + std::to_string(value) + ": " + inQuotes(fast) + ", by the rule " +
         inQuotes(reference);
}

// The block of one set by the rules as they are stated, piece by piece.
// sum is the block checksum as the scanner started it.
inline std::string referenceBlock(const LineWindow& w, const Text& satelliteName, BlockSum sum) {
  const Text& line1 = w.line1;
  const Text& line2 = w.line2;
  Text catalogText = slice(line1, 3, 5);
  Text epochText = slice(line1, 19, 14);
  if (readNumberExact(leftChars(epochText, 2)) <= 57) epochText = concat(Text("1"), epochText);
  for (int p = 2; p <= 6; ++p) {
    if (p <= epochText.length() && epochText.at(p) == ' ') overwriteSlice(epochText, p, 1, Text("0"));
  }
  Text decayText = slice(line1, 34, 10);
  if (decayText.length() == 10 && decayText.at(10) == '0') decayText = concat(leftChars(decayText, 9), Text("1"));
  Text elementSetText = slice(line1, 65, 4);
  Text inclinationText = slice(line2, 9, 8);
  Text nodeText = slice(line2, 18, 8);
  Text eccentricityText = slice(line2, 27, 7);
  Text perigeeText = slice(line2, 35, 8);
  Text anomalyText = slice(line2, 44, 8);
  Text motionText = slice(line2, 53, 11);
  Text revolutionText = slice(line2, 64, 5);

  const double elementSet = storeDouble(readNumberExact(elementSetText));
  const double epoch = storeDouble(readNumberExact(epochText));
  const float decay = storeSingle(readNumberExact(decayText));
  const double inclination = storeDouble(readNumberExact(inclinationText));
  const double node = storeDouble(readNumberExact(nodeText));
  double eccentricity = storeDouble(readNumberExact(eccentricityText));
  const double perigee = storeDouble(readNumberExact(perigeeText));
  const double anomaly = storeDouble(readNumberExact(anomalyText));
  for (int i = 0; i < eccentricityText.length(); ++i) {
    eccentricity = storeDouble(static_cast<Extended>(eccentricity) / 10.0L);
  }
  const double motion = storeDouble(readNumberExact(motionText));
  const double revolution = storeDouble(readNumberExact(revolutionText));

  std::string out;
  PictureFormatter pictures;
  auto text = [&out](std::string_view t) { out += t; };
  auto blanks = [&out](int n) { out.append(static_cast<std::size_t>(n), ' '); };
  auto end = [&out] { out += "\r\n"; };
  auto picture = [&](std::string_view p, auto value) {
    pictures.setPicture(p);
    out += pictures.formatPictureNumberByFreeText(static_cast<Extended>(value));
  };
  auto addText = [&sum](std::string_view t) {
    for (char c : t)
      sum.blockSum = static_cast<std::int16_t>(sum.blockSum + blockSumValue(static_cast<unsigned char>(c)));
  };

  text("Satellite: "), text(satelliteName), end();
  text("Catalog number: "), text(catalogText), end();
  text("Epoch time:"), blanks(6), picture("######.########", epoch), end();
  FreeText printed;
  formatFree(static_cast<Extended>(elementSet), printed);
  text("Element set:"), blanks(4), text(printed.view()), end();
  text("Inclination:"), blanks(4), picture("#####.####", inclination), text(" deg"), end();
  text("RA of node:"), blanks(5), picture("#####.####", node), text(" deg"), end();
  text("Eccentricity: "), picture("####.#######", eccentricity), end();
  text("Arg of perigee: "), picture("#####.####", perigee), text(" deg"), end();
  text("Mean anomaly:   "), picture("#####.####", anomaly), text(" deg"), end();
  text("Mean motion:"), picture("#####.########", motion), text(" rev/day"), end();

  // The decay rate: the string form, its part before the "E" cut to 7
  // characters and then the exponent part; without an "E" its first 12.
  const Text form = numberToString(static_cast<Extended>(decay));
  const std::size_t e = form.view().find('E');
  const Text decayRate = e == std::string_view::npos ? leftChars(form, 12)
                                                     : concat(leftChars(form, static_cast<int>(e < 7 ? e : 7)),
                                                              rightChars(form, form.length() - static_cast<int>(e)));
  text("Decay rate:"), blanks(15 - decayRate.length());
  pictures.setPicture("&");
  text(pictures.formatPictureText(decayRate)), text(" rev/day^2"), end();

  sum.addConstant(2);
  text("Epoch rev:"), blanks(11), picture("#####", revolution), end();
  for (const Text* t : {&catalogText, &epochText, &elementSetText, &inclinationText, &nodeText}) addText(*t);
  addText(numberToString(static_cast<Extended>(eccentricity)));
  for (const Text* t : {&perigeeText, &anomalyText, &motionText}) addText(*t);
  addText(decayRate);
  addText(revolutionText);
  text("Checksum:"), blanks(12), picture("#####", sum.blockSum), end();
  end();
  return out;
}

// Two whole element lines read where they stand (extractFields) against
// each line copied with zeros after it (extractFieldsPadded): the same
// texts, forms, numbers and sums, whatever lies in the text's bytes after
// its line (here the rest of a longer line it held before).
inline std::string compareExtraction(const LineWindow& w) {
  auto trailed = [](const Text& line) {
    Text t(std::string(line.view()) + "9+-.0 " + std::string(60, '7'));
    t.replaceWith(line.view());
    return t;
  };
  const LineWindow held{w.nameLine, trailed(w.line1), trailed(w.line2)};
  for (FieldNumbers numbers : {FieldNumbers::asNeeded, FieldNumbers::all}) {
    // A store that raises must raise the same code both ways.
    int fastCode = 0, exactCode = 0;
    ElementFields fast, exact;
    try {
      fast = extractFields(held, numbers);
    } catch (const RaisedError& error) {
      fastCode = error.code;
    }
    try {
      exact = extractFieldsPadded(w, numbers);
    } catch (const RaisedError& error) {
      exactCode = error.code;
    }
    if (fastCode != exactCode) return "raised " + std::to_string(fastCode) + " against " + std::to_string(exactCode);
    if (exactCode != 0) continue;
    const FieldText ElementFields::*texts[] = {
        &ElementFields::catalogText,      &ElementFields::epochText,       &ElementFields::decayText,
        &ElementFields::elementSetText,   &ElementFields::inclinationText, &ElementFields::nodeText,
        &ElementFields::eccentricityText, &ElementFields::perigeeText,     &ElementFields::anomalyText,
        &ElementFields::motionText,       &ElementFields::revolutionText};
    for (auto text : texts) {
      const FieldText& a = fast.*text;
      const FieldText& b = exact.*text;
      if (a.view() != b.view()) return "text " + std::string(a.view()) + " against " + std::string(b.view());
      if (text == &ElementFields::catalogText || text == &ElementFields::decayText) continue;  // no form found
      if (a.form.plain != b.form.plain || a.form.length != b.form.length) return "form of " + std::string(b.view());
      if (b.form.plain &&
          (a.form.digits != b.form.digits || a.form.zeros != b.form.zeros || a.form.blanks != b.form.blanks ||
           a.form.points != b.form.points || a.form.point != b.form.point))
        return "plain form of " + std::string(b.view());
    }
    const double ElementFields::*values[] = {
        &ElementFields::epoch,   &ElementFields::elementSet,   &ElementFields::inclination,
        &ElementFields::node,    &ElementFields::eccentricity, &ElementFields::perigee,
        &ElementFields::anomaly, &ElementFields::motion,       &ElementFields::revolution};
    for (auto value : values)
      if (std::memcmp(&(fast.*value), &(exact.*value), sizeof(double)) != 0) return "a number";
    if (std::memcmp(&fast.decay, &exact.decay, sizeof fast.decay) != 0) return "the decay";
    if (fast.unread != exact.unread) return "the unread fields";
    if (fast.fieldTextSum != exact.fieldTextSum) return "the field sum";
  }
  return {};
}

// The scanner's one pass over a set's two whole lines (checkSetLines, and
// its thirty-two-byte form where the processor has it) against the sums
// and the forms found apart, the forms by the classes of each column.
inline std::string compareSetLines(const LineWindow& w) {
  if (w.line1.length() != element_line::length || w.line2.length() != element_line::length) return {};
  const char* line1 = w.line1.data();
  const char* line2 = w.line2.data();
  const bool standard = hasStandardFormsByClasses(line1, line2);
  const LineDigitSums sums1 = lineDigitSumsOneByOne(line1, line1FieldColumns);
  const LineDigitSums sums2 = lineDigitSumsOneByOne(line2, line2FieldColumns);
  std::vector<SetLines> found = {checkSetLines(line1, line2), checkSetLinesApart(line1, line2)};
  if (line_sums::wide) found.push_back(checkSetLinesBy32(line1, line2));
  for (const SetLines& f : found) {
    if (f.standard != standard || f.sums.line1.checksum != sums1.checksum || f.sums.line1.fields != sums1.fields ||
        f.sums.line2.checksum != sums2.checksum || f.sums.line2.fields != sums2.fields)
      return "the set lines " + inQuotes(w.line1.view()) + " / " + inQuotes(w.line2.view());
  }
  return {};
}

// composeBlock (after extractFields, reading the numbers as asked) against
// referenceBlock. A raised error must be the same on both ways: its code is
// compared.
inline std::string compareBlock(const LineWindow& w, const Text& satelliteName, BlockSum start, FieldNumbers numbers) {
  std::string fast, reference;
  int fastCode = 0, referenceCode = 0;
  try {
    BlockSum sum = start;
    BlockBytes bytes;
    composeBlock(satelliteName, extractFields(w, numbers), sum, bytes);
    fast = std::string(bytes.view());
  } catch (const RaisedError& error) {
    fastCode = error.code;
  }
  try {
    reference = referenceBlock(w, satelliteName, start);
  } catch (const RaisedError& error) {
    referenceCode = error.code;
  }
  // A standard set's block composed straight from its lines: the same
  // block, with the field sums found beside the line checksums and without.
  StandardSet standard;
  if (findStandardSet(w, standard)) {
    const int sums = lineDigitSums(w.line1.data(), line1FieldColumns).fields +
                     lineDigitSums(w.line2.data(), line2FieldColumns).fields;
    for (int fieldColumnSums : {sums, unknownFieldSums}) {
      BlockSum sum = start;
      BlockBytes bytes;
      composeStandardBlock(satelliteName, standard, fieldColumnSums, sum, bytes);
      if (referenceCode != 0 || bytes.view() != reference)
        return "standard block of " + inQuotes(w.line1.view()) + " / " + inQuotes(w.line2.view()) + ": " +
               inQuotes(std::string(bytes.view())) + ", by the rule code " + std::to_string(referenceCode) + " " +
               inQuotes(reference);
    }
  }
  if (fast == reference && fastCode == referenceCode) return {};
  return "block of " + inQuotes(w.line1.view()) + " / " + inQuotes(w.line2.view()) + ": code " +
         std::to_string(fastCode) + " " + inQuotes(fast) + ", by the rule code " + std::to_string(referenceCode) + " " +
         inQuotes(reference);
}

// Both ways of reading the numbers against the rules, the scanner's one
// pass against its checks apart, and the fields of lines read in place
// against padded copies: the first difference, or nothing.
inline std::string compareBlock(const LineWindow& w, const Text& satelliteName, BlockSum start) {
  std::string found = compareBlock(w, satelliteName, start, FieldNumbers::asNeeded);
  if (found.empty()) found = compareBlock(w, satelliteName, start, FieldNumbers::all);
  if (found.empty()) found = compareSetLines(w);
  return found.empty() ? compareExtraction(w) : found;
}

}  // namespace tle::fastpaths
