#include "conversion/block_writer.h"

#include <bit>
#include <cstring>

#include "conversion/line_classes.h"
#include "elements/line_layout.h"
#include "files/file_table.h"
#include "textnum/copy_bytes.h"
#include "textnum/fast_paths.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/picture_from_text.h"
#include "textnum/text_number.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

constexpr const NumericField& epochField = block_picture::epoch;
constexpr const NumericField& angleField = block_picture::angle;
constexpr const NumericField& eccentricityField = block_picture::eccentricity;
constexpr const NumericField& motionField = block_picture::motion;
constexpr const NumericField& wholeField = block_picture::whole;

// Appends to the block's buffer; the capacity holds the longest block.
// The length so far is the composer's own until it ends and gives it to
// the block (also when a raised error ends it: the pieces formed before the
// error count), so that the bytes written do not make it be read back from
// memory after every piece. With the references taken (fast_paths.h) every
// value goes through its picture, none is formed from its text.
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
    const int fromText = byValue_ ? -1 : formatTextInField(text.bytes, text.form, field, at_);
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
    const int fromText = byValue_ ? -1 : formatFractionTextInField(text.bytes, text.form, field, at_);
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
    const int fromText = byValue_ ? -1 : printedFormOfWholeText(text.bytes, text.form, at_);
    if (fromText >= 0) {
      at_ += fromText;
    } else {
      printed(unread ? fieldNumber(text) : value);
    }
  }
  // The checksum, a whole number, straight from its digits where that
  // gives the same bytes (formatWholeInField).
  void whole(const NumericField& field, int value) {
    const int fromDigits = byValue_ ? -1 : formatWholeInField(value, field, at_);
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
  const bool byValue_ = fast_paths::references;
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
  const FieldText decayRate = fast_paths::references ? decayRateTextOfLayout(f.decay) : decayRateText(f.decay);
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
  if (satelliteName.length() <= BlockBytes::maxComposedName) {
    if (char* room = files.roomForBlock(fileNumber, BlockBytes::capacity)) {
      const int length = composeStandardBlockAt(room, satelliteName.view(), set, fieldColumnSums, sum);
      files.endComposedBlock(fileNumber, static_cast<std::size_t>(length));
      return;
    }
  }
  writeComposedBlock(files, fileNumber, satelliteName,
                     [&](BlockBytes& block) { composeStandardBlock(satelliteName, set, fieldColumnSums, sum, block); });
}

}  // namespace tle
