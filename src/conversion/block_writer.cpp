#include "conversion/block_writer.h"

#include <bit>
#include <cstring>

#include "conversion/line_classes.h"
#include "elements/line_layout.h"
#include "files/file_table.h"
#include "textnum/copy_bytes.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/picture_from_text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

// The block's pictures, each the one numeric field it holds.
constexpr NumericField epochField = numericField("######.########");
constexpr NumericField angleField = numericField("#####.####");
constexpr NumericField eccentricityField = numericField("####.#######");
constexpr NumericField motionField = numericField("#####.########");
constexpr NumericField wholeField = numericField("#####");

// Appends to the block's buffer; the capacity holds the longest block.
// The length so far is the composer's own until it ends and gives it to
// the block (also when a raised error ends it: the pieces formed before the
// error count), so that the bytes written do not make it be read back from
// memory after every piece.
class Composer {
 public:
  explicit Composer(BlockBytes& out) : out_(out), at_(out.bytes) {}
  ~Composer() { out_.length = length(); }
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;
  int length() const { return static_cast<int>(at_ - out_.bytes); }
  void text(std::string_view t) {
    copyBytes(at_, t.data(), t.size());
    at_ += t.size();
  }
  // A label or a unit, its length known where it is written.
  template <std::size_t size>
  void text(const char (&literal)[size]) {
    std::memcpy(at_, literal, size - 1);
    at_ += size - 1;
  }
  void blanks(int n) {
    std::memset(at_, ' ', static_cast<std::size_t>(n));
    at_ += n;
  }
  // Doubles and the 16-bit checksum, widened exactly.
  template <typename Number>
  void picture(const NumericField& field, Number value) {
    at_ += formatNumberInField(static_cast<Extended>(value), field, at_);
  }
  // A value through its picture, formed from the text it was read from
  // where that gives the same bytes (formatTextInField); a number not read
  // yet is read when the picture needs it.
  void picture(const NumericField& field, const FieldText& text, double value, bool unread) {
    static_assert(FieldText::capacity >= textRoom);
    const int fromText = formatTextInField(text.bytes, text.form, field, at_);
    if (fromText >= 0) {
      at_ += fromText;
    } else {
      picture(field, unread ? fieldNumber(text) : value);
    }
  }
  void digits(const NumericField& field, const DecimalDigits& digits, double value) {
    at_ += formatDigitsInField(digits, static_cast<Extended>(value), field, at_);
  }
  // The eccentricity, a fraction written as its digits, from its text where
  // that gives the same bytes (formatFractionTextInField), else from the
  // value's digits.
  void fraction(const NumericField& field, const FieldText& text, const DecimalDigits& digits, double value) {
    const int fromText = formatFractionTextInField(text.bytes, text.form, field, at_);
    if (fromText >= 0) {
      at_ += fromText;
    } else {
      this->digits(field, digits, value);
    }
  }
  // The element set's printed form from its text where that gives the
  // same bytes (printedFormOfWholeText).
  void printed(const FieldText& text, double value, bool unread) {
    static_assert(FieldText::capacity >= fieldFormRoom);
    const int fromText = printedFormOfWholeText(text.bytes, text.form, at_);
    if (fromText >= 0) {
      at_ += fromText;
    } else {
      printed(unread ? fieldNumber(text) : value);
    }
  }
  // The checksum, a whole number, straight from its digits where that
  // gives the same bytes (formatWholeInField).
  void whole(const NumericField& field, int value) {
    const int fromDigits = formatWholeInField(value, field, at_);
    if (fromDigits >= 0) {
      at_ += fromDigits;
    } else {
      picture(field, value);
    }
  }
  void printed(double value) {
    const FreeText printed = printedForm(static_cast<Extended>(value));
    text(printed.view());
  }

 private:
  BlockBytes& out_;
  char* at_;  // where the next byte goes
};

// The longest block: "Satellite: ", the name and a line end; twelve lines
// of a label of at most 16 bytes, at most 12 blanks, a value of at most 25
// bytes (an overflow form), a unit of at most 10 and a line end; the empty
// line; and the scratch room of a picture's field after it.
static_assert(BlockBytes::capacity >=
              11 + BlockBytes::maxComposedName + 2 + 12 * (16 + 12 + 25 + 10 + 2) + 2 + numberInFieldScratch);

}  // namespace

// The constant bytes between two values go as one piece each: a line end
// with the next line's label and blanks. Whatever may raise an error comes
// after the pieces before it (the eccentricity's digits, the decay rate's
// text), so a raised error leaves the same pieces in the block.
void composeBlock(const Text& satelliteName, const ElementFields& f, BlockSum& sum, BlockBytes& out) {
  out.length = 0;
  Composer c(out);
  c.text("Satellite: ");
  out.nameAt = c.length();
  out.nameLeftOut = satelliteName.length() > BlockBytes::maxComposedName;
  if (!out.nameLeftOut) c.text(satelliteName);
  c.text("\r\nCatalog number: "), c.text(f.catalogText);
  c.text("\r\nEpoch time:      ");
  c.picture(epochField, f.epochText, f.epoch, f.unread & ElementFields::epochUnread);
  c.text("\r\nElement set:    ");
  c.printed(f.elementSetText, f.elementSet, f.unread & ElementFields::elementSetUnread);
  c.text("\r\nInclination:    ");
  c.picture(angleField, f.inclinationText, f.inclination, f.unread & ElementFields::inclinationUnread);
  c.text(" deg\r\nRA of node:     ");
  c.picture(angleField, f.nodeText, f.node, f.unread & ElementFields::nodeUnread);
  c.text(" deg\r\n");
  // The eccentricity's digits serve its picture and, later, the string
  // form that the checksum adds.
  DecimalDigits eccentricity;
  if (!generateDigits(f.eccentricity, eccentricity)) raiseError(code::overflow);
  c.text("Eccentricity: "), c.fraction(eccentricityField, f.eccentricityText, eccentricity, f.eccentricity);
  c.text("\r\nArg of perigee: ");
  c.picture(angleField, f.perigeeText, f.perigee, f.unread & ElementFields::perigeeUnread);
  c.text(" deg\r\nMean anomaly:   ");
  c.picture(angleField, f.anomalyText, f.anomaly, f.unread & ElementFields::anomalyUnread);
  c.text(" deg\r\nMean motion:");
  c.picture(motionField, f.motionText, f.motion, f.unread & ElementFields::motionUnread);
  c.text(" rev/day\r\n");

  // The decay rate goes through the whole-text picture "&", which gives it
  // back unchanged.
  const FieldText decayRate = decayRateText(f.decay);
  c.text("Decay rate:"), c.blanks(15 - decayRate.length), c.text(decayRate);
  c.text(" rev/day^2\r\nEpoch rev:           ");
  sum.addConstant(2);
  c.picture(wholeField, f.revolutionText, f.revolution, f.unread & ElementFields::revolutionUnread);

  // The texts of the catalogue number, epoch, element set, inclination,
  // node, perigee, anomaly, motion and revolution, summed as they were cut;
  // then the eccentricity's string form and the decay rate's text.
  sum.addConstant(f.fieldTextSum);
  sum.addStringForm(eccentricity);
  sum.addShortText(decayRate.bytes, decayRate.length);

  c.text("\r\nChecksum:            "), c.whole(wholeField, sum.blockSum), c.text("\r\n\r\n");
}

namespace {

namespace at = element_line;

// The bits of a line's columns, column c as bit c - 1 of words[0] for
// columns 1 to 64, bit c - 65 of words[1] after them (as LineClasses
// holds them).
struct LineBits {
  std::uint64_t words[2] = {};
  constexpr void set(int column) { words[column <= 64 ? 0 : 1] |= std::uint64_t{1} << ((column - 1) % 64); }
};

// The fields of one element line that a standard set needs in a form,
// each as a pattern laid over its columns: "#" a digit, "." the point, "b"
// a digit or a blank, the blanks only in front.
struct FieldPattern {
  at::Field field;
  const char* pattern;
  // The value needs a digit other than "0": anywhere in the field
  // (anyNonZero), or, when its integer places hold only blanks and "0", in
  // one of its first two decimals (its value is then at least 0.01).
  enum Need { nothing, anyNonZero, atLeastHundredth } need = nothing;
};

struct LineForm {
  LineBits inFields, digits, points, blanks, runStarts;
  // For each field with a need: where a digit other than "0" must stand,
  // and the integer places whose blanks and "0" call for it (none: it
  // must be there in any case).
  struct Need {
    LineBits places, integer;
  };
  Need needs[8];
  int needCount = 0;
};

template <std::size_t n>
constexpr LineForm lineFormOf(const FieldPattern (&fields)[n]) {
  LineForm form;
  for (const FieldPattern& f : fields) {
    LineForm::Need need;
    bool beforePoint = true;
    int decimals = 0;
    for (int i = 0; f.pattern[i] != '\0'; ++i) {
      const int column = f.field.first + i;
      const char c = f.pattern[i];
      form.inFields.set(column);
      if (c == '#') form.digits.set(column);
      if (c == '.') form.points.set(column), beforePoint = false;
      if (c == 'b') form.blanks.set(column);
      if (c == 'b' && i == 0) form.runStarts.set(column);
      if (f.need == FieldPattern::anyNonZero) need.places.set(column);
      if (f.need == FieldPattern::atLeastHundredth) {
        if (beforePoint) need.integer.set(column);
        if (!beforePoint && c == '#' && decimals++ < 2) need.places.set(column);
      }
    }
    if (f.need != FieldPattern::nothing) form.needs[form.needCount++] = need;
  }
  return form;
}

constexpr FieldPattern line1Fields[] = {
    {at::epoch, "#####.########"},
    {{1, at::decay.first + 1, at::decay.width - 1}, ".########"},  // after the sign: a blank or "-"
};
constexpr FieldPattern line2Fields[] = {
    {at::inclination, "bb#.####", FieldPattern::atLeastHundredth},
    {at::node, "bb#.####", FieldPattern::atLeastHundredth},
    {at::eccentricity, "#######", FieldPattern::anyNonZero},
    {at::perigee, "bb#.####", FieldPattern::atLeastHundredth},
    {at::anomaly, "bb#.####", FieldPattern::atLeastHundredth},
    {at::motion, "b#.########", FieldPattern::atLeastHundredth},
    {at::revolution, "bbbbb", FieldPattern::anyNonZero},
};
constexpr LineForm line1Form = lineFormOf(line1Fields);
constexpr LineForm line2Form = lineFormOf(line2Fields);

// The line's fields have the forms; the classes are those of the whole
// line. (The form a constant, so that its masks and loops fold away.)
template <const LineForm& form>
bool hasForms(const LineClasses& c) {
  const std::uint64_t digits[2] = {c.low[LineClasses::digit], c.high[LineClasses::digit]};
  const std::uint64_t zeros[2] = {c.low[LineClasses::zero], c.high[LineClasses::zero]};
  const std::uint64_t points[2] = {c.low[LineClasses::point], c.high[LineClasses::point]};
  const std::uint64_t blanks[2] = {c.low[LineClasses::blank] & form.blanks.words[0],
                                   c.high[LineClasses::blank] & form.blanks.words[1]};
  // A blank of a "b" place whose column before it holds no blank starts the field.
  const std::uint64_t blankBefore[2] = {blanks[0] << 1, (blanks[1] << 1) | (blanks[0] >> 63)};
  bool ok = true;
  for (int w = 0; w < 2; ++w) {
    ok &= (digits[w] & form.digits.words[w]) == form.digits.words[w];
    ok &= (points[w] & form.inFields.words[w]) == form.points.words[w];
    ok &= ((digits[w] | blanks[w]) & form.blanks.words[w]) == form.blanks.words[w];
    ok &= (blanks[w] & ~blankBefore[w] & ~form.runStarts.words[w]) == 0;
  }
  for (int k = 0; k < form.needCount; ++k) {
    const LineForm::Need& need = form.needs[k];
    bool called = true, met = false;
    for (int w = 0; w < 2; ++w) {
      called &= ((zeros[w] | blanks[w]) & need.integer.words[w]) == need.integer.words[w];
      met |= (digits[w] & ~zeros[w] & need.places.words[w]) != 0;
    }
    ok &= !called || met;
  }
  return ok;
}

// An angle's block line: two blanks, then its text with the zeros in
// front of its last integer digit blanked ("005.1234" -> "    5.1234").
void angleText(const char* field, char* out) {
  std::memcpy(out, "  ", 2);
  std::memcpy(out + 2, field, 8);
  if (out[2] == '0') out[2] = ' ';
  if (out[2] == ' ' && out[3] == '0') out[3] = ' ';
}

}  // namespace

bool findStandardSet(const LineWindow& window, StandardSet& set) {
  if (window.line1.length() != at::length || window.line2.length() != at::length) return false;
  const char* line1 = window.line1.data();
  const char* line2 = window.line2.data();
  const char decaySign = line1[at::decay.first - 1];
  if (decaySign != ' ' && decaySign != '-') return false;
  // Of line 1 only the columns of the epoch, the decay rate and the element set.
  static_assert(at::epoch.first > 16 && at::decay.last() <= 48 && at::elementSet.first > 64);
  const LineClasses c1 = classifyLine<columns17to32 | columns33to48 | columnsFrom65>(line1);
  const LineClasses c2 = classifyLine(line2);
  if (!hasForms<line1Form>(c1) || !hasForms<line2Form>(c2)) return false;
  // The element set's printed form (blanks, then digits not all "0").
  auto bits = [&](LineClasses::Class k) { return c1.columns(k, at::elementSet.first, at::elementSet.width); };
  const FieldForm elementSet =
      fieldFormOfClasses(at::elementSet.width, bits(LineClasses::digit), bits(LineClasses::zero),
                         bits(LineClasses::point), bits(LineClasses::blank));
  set.elementSetLength = printedFormOfWholeText(line1 + at::elementSet.first - 1, elementSet, set.elementSet);
  if (set.elementSetLength < 0) return false;
  set.line1 = line1;
  set.line2 = line2;
  const char* year = line1 + at::epoch.first - 1;
  set.centuryAdded = (year[0] - '0') * 10 + (year[1] - '0') <= 57;
  return true;
}

namespace {

// The lines of a standard block after "Satellite: " and the name, as two
// runs of constant bytes with places ("@") for the values: the first up to
// the element set, whose printed form varies in length, the second after
// it. Each is copied whole, and each value written over its places.
constexpr char standardMiddle[] = "\r\nCatalog number: @@@@@\r\nEpoch time:      @@@@@@@@@@@@@@@\r\nElement set:    ";
constexpr char standardTail[] =
    "\r\nInclination:    @@@@@@@@@@ deg\r\nRA of node:     @@@@@@@@@@ deg\r\nEccentricity:    0.@@@@@@@"
    "\r\nArg of perigee: @@@@@@@@@@ deg\r\nMean anomaly:   @@@@@@@@@@ deg\r\nMean motion:   @@@@@@@@@@@ rev/day"
    "\r\nDecay rate:@@@@@@@@@@@@@@@ rev/day^2\r\nEpoch rev:           @@@@@\r\nChecksum:            @@@@@\r\n\r\n";

// Where the k-th run of places starts, and that it is `width` long.
constexpr int placesAt(const char* lines, int k, int width) {
  int i = 0;
  for (int run = 0;; ++run) {
    while (lines[i] != '@') ++i;
    int end = i;
    while (lines[end] == '@') ++end;
    if (run == k) return end - i == width ? i : -1;
    i = end;
  }
}

constexpr int catalogueAt = placesAt(standardMiddle, 0, at::catalogue.width);
constexpr int epochAt = placesAt(standardMiddle, 1, at::epoch.width + 1);
constexpr int inclinationAt = placesAt(standardTail, 0, 10);
constexpr int nodeAt = placesAt(standardTail, 1, 10);
constexpr int eccentricityAt = placesAt(standardTail, 2, at::eccentricity.width);
constexpr int perigeeAt = placesAt(standardTail, 3, 10);
constexpr int anomalyAt = placesAt(standardTail, 4, 10);
constexpr int motionAt = placesAt(standardTail, 5, at::motion.width);
constexpr int decayAt = placesAt(standardTail, 6, 15);
constexpr int revolutionAt = placesAt(standardTail, 7, at::revolution.width);
constexpr int checksumAt = placesAt(standardTail, 8, 5);
static_assert(catalogueAt >= 0 && epochAt >= 0 && inclinationAt >= 0 && nodeAt >= 0 && eccentricityAt >= 0 &&
              perigeeAt >= 0 && anomalyAt >= 0 && motionAt >= 0 && decayAt >= 0 && revolutionAt >= 0 &&
              checksumAt >= 0);
constexpr int middleLength = sizeof standardMiddle - 1;
constexpr int tailLength = sizeof standardTail - 1;

// The lines in composeBlock's order, each field's bytes placed as its
// picture from its text places them (see the forms above): the epoch
// behind its century digit or a blank, the angles and the mean motion
// right-aligned with the zeros before their last integer digit blanked,
// the eccentricity behind "0.", the revolution with its leading zeros
// blanked. The decay rate and the checksum are formed as composeBlock
// forms them. Returns the count of bytes written at `out`, which has room
// for BlockBytes::capacity.
int composeStandardLines(char* out, const StandardSet& set, int fieldColumnSums, BlockSum& sum) {
  const char* line1 = set.line1;
  const char* line2 = set.line2;
  auto field = [](const char* line, at::Field f) { return line + f.first - 1; };

  std::memcpy(out, standardMiddle, middleLength);
  std::memcpy(out + catalogueAt, field(line1, at::catalogue), at::catalogue.width);
  out[epochAt] = set.centuryAdded ? '1' : ' ';
  std::memcpy(out + epochAt + 1, field(line1, at::epoch), at::epoch.width);
  char* const elementSet = out + middleLength;
  std::memcpy(elementSet, set.elementSet, sizeof set.elementSet);  // the form's length counts
  char* const tail = elementSet + set.elementSetLength;

  std::memcpy(tail, standardTail, tailLength);
  angleText(field(line2, at::inclination), tail + inclinationAt);
  angleText(field(line2, at::node), tail + nodeAt);
  angleText(field(line2, at::perigee), tail + perigeeAt);
  angleText(field(line2, at::anomaly), tail + anomalyAt);

  // The eccentricity: its seven digits a whole number, exact in a double,
  // divided by ten once per digit as extractFields divides it; its digits
  // for the checksum.
  const char* eccentricityText = field(line2, at::eccentricity);
  std::memcpy(tail + eccentricityAt, eccentricityText, at::eccentricity.width);
  std::uint32_t digits = 0;
  for (int i = 0; i < at::eccentricity.width; ++i)
    digits = digits * 10 + static_cast<std::uint32_t>(eccentricityText[i] - '0');
  double eccentricity = digits;
  for (int i = 0; i < at::eccentricity.width; ++i) eccentricity = tenthOfStored(eccentricity);
  WholeDigits eccentricityDigits;
  generateWholeDigits(eccentricity, eccentricityDigits);  // finite: never fails

  char* const motion = tail + motionAt;
  std::memcpy(motion, field(line2, at::motion), at::motion.width);
  if (motion[0] == '0') motion[0] = ' ';

  // The decay rate right-aligned in its 15 places, as "&" after blanks gives it.
  const FieldText decayRate = decayRateText(decayOfStandardColumns(field(line1, at::decay)));
  std::memcpy(tail + decayAt, "               ", 15);
  copyBytes(tail + decayAt + 15 - decayRate.length, decayRate.bytes, decayRate.length);

  char* const revolution = tail + revolutionAt;
  std::memcpy(revolution, field(line2, at::revolution), at::revolution.width);
  for (int i = 0; i < at::revolution.width - 1 && (revolution[i] == '0' || revolution[i] == ' '); ++i)
    revolution[i] = ' ';

  const int lineSums = fieldColumnSums != unknownFieldSums ? fieldColumnSums
                                                           : lineDigitSums(line1, line1FieldColumns).fields +
                                                                 lineDigitSums(line2, line2FieldColumns).fields;
  sum.addConstant(2);
  sum.addConstant(lineSums + (set.centuryAdded ? 1 : 0));
  sum.addStringForm(eccentricityDigits);
  sum.addShortText(decayRate.bytes, decayRate.length);
  // The checksum from its digits where they give its picture; else its
  // picture, formed in room of its own and put in its places.
  if (formatWholeInField(sum.blockSum, wholeField, tail + checksumAt) < 0) {
    char picture[numberInFieldRoom(wholeField)];
    const int length = formatNumberInField(static_cast<Extended>(sum.blockSum), wholeField, picture);
    std::memcpy(tail + checksumAt, picture, static_cast<std::size_t>(length));
    std::memcpy(tail + checksumAt + length, "\r\n\r\n", 4);
    return static_cast<int>(tail - out) + checksumAt + length + 4;
  }
  return static_cast<int>(tail - out) + tailLength;
}

}  // namespace

void composeStandardBlock(const Text& satelliteName, const StandardSet& set, int fieldColumnSums, BlockSum& sum,
                          BlockBytes& out) {
  std::memcpy(out.bytes, "Satellite: ", 11);
  out.nameAt = 11;
  out.nameLeftOut = satelliteName.length() > BlockBytes::maxComposedName;
  const int name = out.nameLeftOut ? 0 : satelliteName.length();
  copyBytes(out.bytes + 11, satelliteName.data(), static_cast<std::size_t>(name));
  out.length = 11 + name + composeStandardLines(out.bytes + 11 + name, set, fieldColumnSums, sum);
}

// The block is gathered with the blocks before it and goes to the
// operating system with them (FileTable::gather), as if in a request of
// its own. A failure while it is formed first writes what was gathered
// before it, so the file holds what writing piece by piece would have
// left; should that write fail too, its failure is the one reported, as it
// would have come first.
namespace {

template <typename Compose>
void writeComposedBlock(FileTable& files, int fileNumber, const Text& satelliteName, Compose compose) {
  BlockBytes block;
  // The composed bytes, with a name left out of them written in its place.
  auto writeComposed = [&] {
    const std::string_view bytes = block.view();
    if (block.nameLeftOut) {
      const auto nameAt = static_cast<std::size_t>(block.nameAt);
      files.writeText(fileNumber, bytes.substr(0, nameAt));
      if (bytes.size() > nameAt) files.writeText(fileNumber, satelliteName);
      files.writeText(fileNumber, bytes.substr(nameAt));
    } else {
      files.writeText(fileNumber, bytes);
    }
  };
  files.gather(fileNumber);
  try {
    try {
      compose(block);
    } catch (const RaisedError&) {
      // As if each piece had been written as it was formed: the pieces
      // before the failing one reach the file.
      writeComposed();
      throw;
    }
    writeComposed();
  } catch (const RaisedError&) {
    files.flush(fileNumber);
    throw;
  }
  files.endBlock(fileNumber);
}

}  // namespace

void writeBlock(FileTable& files, int fileNumber, const Text& satelliteName, const ElementFields& fields,
                BlockSum& sum) {
  writeComposedBlock(files, fileNumber, satelliteName,
                     [&](BlockBytes& block) { composeBlock(satelliteName, fields, sum, block); });
}

// A standard set raises nothing while it is composed, so its block is
// composed straight into the file's gathered bytes where the file gathers
// (as if written in one piece and ended).
void writeStandardBlock(FileTable& files, int fileNumber, const Text& satelliteName, const StandardSet& set,
                        int fieldColumnSums, BlockSum& sum) {
  files.gather(fileNumber);
  if (satelliteName.length() <= BlockBytes::maxComposedName) {
    if (char* room = files.roomForBlock(fileNumber, BlockBytes::capacity)) {
      std::memcpy(room, "Satellite: ", 11);
      copyBytes(room + 11, satelliteName.data(), static_cast<std::size_t>(satelliteName.length()));
      const int name = 11 + satelliteName.length();
      const int length = name + composeStandardLines(room + name, set, fieldColumnSums, sum);
      files.endComposedBlock(fileNumber, static_cast<std::size_t>(length));
      return;
    }
  }
  writeComposedBlock(files, fileNumber, satelliteName,
                     [&](BlockBytes& block) { composeStandardBlock(satelliteName, set, fieldColumnSums, sum, block); });
}

}  // namespace tle
