#include "conversion/standard_set.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "conversion/element_fields.h"
#include "conversion/line_classes.h"
#include "elements/line_layout.h"
#include "textnum/copy_bytes.h"
#include "textnum/fast_paths.h"
#include "textnum/number_text.h"
#include "textnum/picture.h"
#include "textnum/text_number.h"
#include "textnum/wide_bytes.h"

#if defined(TLE_WIDE_BYTES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "conversion/line_sums_avx2.h"
#define TLE_AVX2_SET_CHECK 1
#endif

namespace tle {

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
    {at::elementSet, "bbbb", FieldPattern::anyNonZero},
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

#if defined(TLE_WIDE_BYTES)
namespace {

// The forms of a line as the classes of bytes each column may hold, for
// the sixteen-byte checks: per column the bits of the classes allowed
// there (a digit, a blank, the point, or any byte at all outside the
// fields), and 0xFF where a blank needs a blank before it (inside a run of
// "b" places).
enum ByteClass : unsigned char { digitByte = 1, blankByte = 2, pointByte = 4, anyByte = 8 };
struct ByteForms {
  unsigned char allowed[80] = {};
  unsigned char blankAfterBlank[80] = {};
};

template <std::size_t n>
constexpr ByteForms byteFormsOf(const FieldPattern (&fields)[n]) {
  ByteForms forms;
  for (int i = 0; i < 80; ++i) forms.allowed[i] = anyByte;
  for (const FieldPattern& f : fields) {
    for (int i = 0; f.pattern[i] != '\0'; ++i) {
      const int at = f.field.first - 1 + i;
      const char c = f.pattern[i];
      forms.allowed[at] = c == '#' ? digitByte : c == 'b' ? digitByte | blankByte : pointByte;
      if (c == 'b' && i > 0) forms.blankAfterBlank[at] = 0xFF;
    }
  }
  return forms;
}

constexpr ByteForms line1Bytes = byteFormsOf(line1Fields);
constexpr ByteForms line2Bytes = byteFormsOf(line2Fields);

// The sixteen bytes from `at` hold only what their columns may hold; 0
// when they do, else the bits of those that do not. Each byte's class is
// one bit, with anyByte always set, so that a column allows a byte where
// the two have a bit in common.
inline unsigned wrongBytes(const char* line, const ByteForms& forms, int at) {
  auto form = [at](const unsigned char* column) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + at));
  };
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const __m128i isBlank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
  const __m128i isPoint = _mm_cmpeq_epi8(x, _mm_set1_epi8('.'));
  const __m128i classes = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(isDigit, _mm_set1_epi8(digitByte)), _mm_and_si128(isBlank, _mm_set1_epi8(blankByte))),
      _mm_or_si128(_mm_and_si128(isPoint, _mm_set1_epi8(pointByte)), _mm_set1_epi8(anyByte)));
  const __m128i refused = _mm_cmpeq_epi8(_mm_and_si128(classes, form(forms.allowed)), _mm_setzero_si128());
  // A blank that needs one before it, with none there.
  const __m128i lone =
      _mm_andnot_si128(_mm_slli_si128(isBlank, 1), _mm_and_si128(isBlank, form(forms.blankAfterBlank)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(refused, lone)));
}

// No run of "b" places starts at the first byte of a piece after the first,
// where the byte before it is not in the piece.
constexpr bool runsInsidePieces(const ByteForms& forms, std::initializer_list<int> pieces) {
  for (int at : pieces)
    if (forms.blankAfterBlank[at]) return false;
  return true;
}
constexpr int tailPiece = at::length - 16;
static_assert(runsInsidePieces(line1Bytes, {16, 32, tailPiece}) &&
              runsInsidePieces(line2Bytes, {0, 16, 32, 48, tailPiece}));

// The first eight bytes of a field of at most eight, those past it
// cleared; no byte past the line is read.
inline std::uint64_t fieldWord(const char* line, at::Field field) {
  const int from = field.first - 1;
  std::uint64_t word;
  if (from + 8 <= at::length) {
    std::memcpy(&word, line + from, 8);
  } else {
    std::memcpy(&word, line + at::length - 8, 8);
    word >>= 8 * (from + 8 - at::length);
  }
  return field.width >= 8 ? word : word & ((std::uint64_t{1} << (8 * field.width)) - 1);
}

// The field's first `count` bytes are all blanks or "0" ("0" and " " are
// the only bytes that the bit 0x10 turns into "0").
bool zerosOrBlanks(std::uint64_t word, int count) {
  const std::uint64_t kept = count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
  return ((word | 0x1010101010101010u) & kept) == (0x3030303030303030u & kept);
}

// The needs of a line's fields (FieldPattern::Need) as constants: the
// field, and for a value that must be at least 0.01 the count of its
// integer places (0 for a field that needs a digit other than "0").
struct FieldNeed {
  at::Field field{0, 0, 0};
  int integerPlaces = 0;
};
struct LineNeeds {
  FieldNeed needs[8];
  int count = 0;
};

template <std::size_t n>
constexpr LineNeeds needsOf(const FieldPattern (&fields)[n]) {
  LineNeeds line;
  for (const FieldPattern& f : fields) {
    if (f.need == FieldPattern::nothing) continue;
    int integer = 0;
    if (f.need == FieldPattern::atLeastHundredth)
      while (f.pattern[integer] != '.') ++integer;
    line.needs[line.count++] = {f.field, integer};
  }
  return line;
}

constexpr LineNeeds line1Needs = needsOf(line1Fields);
constexpr LineNeeds line2Needs = needsOf(line2Fields);

// The k-th need of a line, its field a constant, so that its shifts and
// masks fold away.
template <const LineNeeds& line, std::size_t k>
bool needMet(const char* text) {
  constexpr FieldNeed need = line.needs[k];
  const std::uint64_t word = fieldWord(text, need.field);
  if constexpr (need.integerPlaces == 0) {
    return !zerosOrBlanks(word, need.field.width);
  } else {
    const char* hundredths = text + need.field.first + need.integerPlaces;
    return !zerosOrBlanks(word, need.integerPlaces) || hundredths[0] != '0' || hundredths[1] != '0';
  }
}

template <const LineNeeds& line, std::size_t... k>
bool needsMet(const char* text, std::index_sequence<k...>) {
  return (static_cast<unsigned>(needMet<line, k>(text)) & ...) != 0;
}

template <const LineNeeds& line>
bool needsMet(const char* text) {
  return needsMet<line>(text, std::make_index_sequence<static_cast<std::size_t>(line.count)>());
}

}  // namespace
#endif

bool hasStandardFormsByClasses(const char* line1, const char* line2) {
  const char decaySign = line1[at::decay.first - 1];
  if (decaySign != ' ' && decaySign != '-') return false;
  const LineClasses c1 = classifyLineOneByOne(line1);
  const LineClasses c2 = classifyLineOneByOne(line2);
  return hasForms<line1Form>(c1) && hasForms<line2Form>(c2);
}

bool hasStandardForms(const char* line1, const char* line2) {
#if defined(TLE_WIDE_BYTES)
  const char decaySign = line1[at::decay.first - 1];
  if (decaySign != ' ' && decaySign != '-') return false;
  // Of line 1 only the pieces of the epoch, the decay rate and the element set.
  static_assert(at::epoch.first > 16 && at::decay.last() <= 48 && at::elementSet.first > 64);
  const unsigned wrong = wrongBytes(line1, line1Bytes, 16) | wrongBytes(line1, line1Bytes, 32) |
                         wrongBytes(line1, line1Bytes, tailPiece) | wrongBytes(line2, line2Bytes, 0) |
                         wrongBytes(line2, line2Bytes, 16) | wrongBytes(line2, line2Bytes, 32) |
                         wrongBytes(line2, line2Bytes, 48) | wrongBytes(line2, line2Bytes, tailPiece);
  return wrong == 0 && needsMet<line1Needs>(line1) && needsMet<line2Needs>(line2);
#else
  return hasStandardFormsByClasses(line1, line2);
#endif
}

#if defined(TLE_AVX2_SET_CHECK)
namespace {

// The columns of a piece of 32 bytes of a line, for the sums: the line
// read at 0, 32 and from its last 32 bytes, the columns of the last piece
// that the second has counted left out.
constexpr int pieceAt[3] = {0, 32, at::length - 32};
struct PieceColumns {
  alignas(32) unsigned char checksum[3][32] = {};
  alignas(32) unsigned char fields[3][32] = {};
};
constexpr PieceColumns pieceColumnsOf(const LineColumns& fields) {
  PieceColumns p;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 32; ++i) {
      const int column = pieceAt[k] + i + 1;
      const bool counted = k == 2 && column <= 64;
      if (counted) continue;
      p.checksum[k][i] = column <= at::summedColumns ? 0xFF : 0;
      p.fields[k][i] = fields.keep[column - 1];
    }
  }
  return p;
}
constexpr PieceColumns line1Pieces = pieceColumnsOf(line1FieldColumns);
constexpr PieceColumns line2Pieces = pieceColumnsOf(line2FieldColumns);

// The forms of a line's pieces as hasStandardForms checks them (the
// classes each column may hold, ByteForms), the bytes of a piece kept in
// order: which classes each byte may have, and as bits the bytes that
// need a blank before them.
struct PieceForms {
  alignas(32) unsigned char allowed[3][32] = {};
  unsigned blankAfterBlank[3] = {};
};
constexpr PieceForms pieceFormsOf(const ByteForms& forms) {
  PieceForms p;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 32; ++i) {
      p.allowed[k][i] = forms.allowed[pieceAt[k] + i];
      if (forms.blankAfterBlank[pieceAt[k] + i]) p.blankAfterBlank[k] |= 1u << i;
    }
  }
  return p;
}
constexpr PieceForms line1PieceForms = pieceFormsOf(line1Bytes);
constexpr PieceForms line2PieceForms = pieceFormsOf(line2Bytes);
static_assert(runsInsidePieces(line1Bytes, {pieceAt[1], pieceAt[2]}) &&
              runsInsidePieces(line2Bytes, {pieceAt[1], pieceAt[2]}));

// One line: the bits of the bytes its forms refuse (0 when it has them,
// needs apart) and its two digit sums (as lineDigitSums gives them), the
// values added bytewise (at most 27 in a byte) to be summed across once.
struct LinePass {
  unsigned wrong;
  __m256i checksum;
  __m256i fields;
};

[[gnu::target("avx2"), gnu::always_inline]] inline void passLine(const char* line, const PieceColumns& columns,
                                                                 const PieceForms& forms, LinePass& out) {
  unsigned wrong = 0;
  __m256i checksum = _mm256_setzero_si256(), fields = _mm256_setzero_si256();
  for (int k = 0; k < 3; ++k) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + pieceAt[k]));
    const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    const __m256i isBlank = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' '));
    const __m256i isPoint = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('.'));
    const __m256i classes = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(isDigit, _mm256_set1_epi8(digitByte)),
                        _mm256_and_si256(isBlank, _mm256_set1_epi8(blankByte))),
        _mm256_or_si256(_mm256_and_si256(isPoint, _mm256_set1_epi8(pointByte)), _mm256_set1_epi8(anyByte)));
    const __m256i refused = _mm256_cmpeq_epi8(
        _mm256_and_si256(classes, _mm256_load_si256(reinterpret_cast<const __m256i*>(forms.allowed[k]))),
        _mm256_setzero_si256());
    const auto blanks = static_cast<unsigned>(_mm256_movemask_epi8(isBlank));
    wrong |=
        static_cast<unsigned>(_mm256_movemask_epi8(refused)) | (blanks & ~(blanks << 1) & forms.blankAfterBlank[k]);
    const __m256i values =
        _mm256_add_epi8(_mm256_and_si256(d, isDigit),
                        _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-')), _mm256_set1_epi8(1)));
    const __m256i pluses = _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')), _mm256_set1_epi8(2));
    checksum = _mm256_add_epi8(
        checksum, _mm256_and_si256(values, _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.checksum[k]))));
    fields = _mm256_add_epi8(fields,
                             _mm256_and_si256(_mm256_add_epi8(values, pluses),
                                              _mm256_load_si256(reinterpret_cast<const __m256i*>(columns.fields[k]))));
  }
  out.wrong = wrong;
  out.checksum = checksum;
  out.fields = fields;
}

}  // namespace

[[gnu::target("avx2")]] SetLines checkSetLinesBy32(const char* line1, const char* line2) {
  static_assert(at::length > 64 && at::length - 32 < 64 && at::length - 32 > 32);
  LinePass a, b;
  passLine(line1, line1Pieces, line1PieceForms, a);
  passLine(line2, line2Pieces, line2PieceForms, b);
  SetLines out;
  out.sums = avx2::foldLineSums(a.checksum, a.fields, b.checksum, b.fields);
  const char decaySign = line1[at::decay.first - 1];
  out.standard = (decaySign == ' ' || decaySign == '-') && (a.wrong | b.wrong) == 0 && needsMet<line1Needs>(line1) &&
                 needsMet<line2Needs>(line2);
  return out;
}
#else
SetLines checkSetLinesBy32(const char* line1, const char* line2) { return checkSetLinesApart(line1, line2); }
#endif

SetLines checkSetLinesApart(const char* line1, const char* line2) {
  SetLines out;
  out.sums = setLineSums(line1, line2);
  out.standard = hasStandardForms(line1, line2);
  return out;
}

SetLines checkSetLines(const char* line1, const char* line2) {
  if (!fast_paths::references && line_sums::wide) [[likely]]
    return checkSetLinesBy32(line1, line2);
  return checkSetLinesApart(line1, line2);
}

bool findStandardSet(const LineWindow& window, StandardSet& set) { return findStandardSet(window, FieldSums{}, set); }

bool findStandardSet(const LineWindow& window, const FieldSums& found, StandardSet& set) {
  if (fast_paths::references) [[unlikely]]
    return false;  // every set through its fields, extractFields and composeBlock
  if (window.line1.length() != at::length || window.line2.length() != at::length) return false;
  const char* line1 = window.line1.data();
  const char* line2 = window.line2.data();
  if (found.forms == FieldSums::Forms::unknown ? !hasStandardForms(line1, line2)
                                               : found.forms != FieldSums::Forms::standard)
    return false;
  // The element set's printed form: a blank, its digits after the leading
  // blanks and zeros (not all of them: its form says so), a blank. That is
  // the field between two blanks, the blank in front put over the last of
  // the leading blanks and zeros, where the form starts.
  const char* elementSet = line1 + at::elementSet.first - 1;
  int first = 0;
  while (elementSet[first] == ' ' || elementSet[first] == '0') ++first;
  std::memcpy(set.elementSet + 1, elementSet, at::elementSet.width);
  set.elementSet[1 + at::elementSet.width] = ' ';
  set.elementSet[first] = ' ';
  set.elementSetFirst = first;
  set.elementSetLength = at::elementSet.width + 2 - first;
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

}  // namespace

namespace {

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
  std::memcpy(elementSet, set.elementSet + set.elementSetFirst, 8);  // the form's length counts
  char* const tail = elementSet + set.elementSetLength;

  std::memcpy(tail, standardTail, tailLength);
  angleText(field(line2, at::inclination), tail + inclinationAt);
  angleText(field(line2, at::node), tail + nodeAt);
  angleText(field(line2, at::perigee), tail + perigeeAt);
  angleText(field(line2, at::anomaly), tail + anomalyAt);

  // The eccentricity: its seven digits a whole number, exact in a double,
  // divided by ten once per digit as extractFields divides it; its string
  // form for the checksum. The digits as the eight bytes from the column
  // before them, that column's byte read as "0".
  const char* eccentricityText = field(line2, at::eccentricity);
  std::memcpy(tail + eccentricityAt, eccentricityText, at::eccentricity.width);
  static_assert(at::eccentricity.width == 7 && at::eccentricity.first > 1);
  std::uint64_t eight;
  std::memcpy(&eight, eccentricityText - 1, 8);
  const std::uint64_t sevenDigits = eight & 0x0F0F0F0F0F0F0F00u;
  double eccentricity = static_cast<double>(eightDigits(sevenDigits));
  for (int i = 0; i < at::eccentricity.width; ++i) eccentricity = tenthOfStored(eccentricity);

  char* const motion = tail + motionAt;
  std::memcpy(motion, field(line2, at::motion), at::motion.width);
  if (motion[0] == '0') motion[0] = ' ';

  // The decay rate right-aligned in its 15 places, as "&" after blanks
  // gives it; the blank after them is the line's own.
  static_assert(standardTail[decayAt + standardDecayPlaces] == ' ');
  const int decaySum = placeStandardDecay(field(line1, at::decay), tail + decayAt);

  char* const revolution = tail + revolutionAt;
  std::memcpy(revolution, field(line2, at::revolution), at::revolution.width);
  for (int i = 0; i < at::revolution.width - 1 && (revolution[i] == '0' || revolution[i] == ' '); ++i)
    revolution[i] = ' ';

  const SetLineSums sums = fieldColumnSums != unknownFieldSums ? SetLineSums{} : setLineSums(line1, line2);
  const int lineSums = fieldColumnSums != unknownFieldSums ? fieldColumnSums : sums.line1.fields + sums.line2.fields;
  sum.addConstant(2);
  sum.addConstant(lineSums + (set.centuryAdded ? 1 : 0));
  sum.addConstant(standardEccentricitySum(sevenDigits, eccentricity));
  sum.addConstant(decaySum);
  // The checksum from its digits where they give its picture; else its
  // picture, formed in room of its own and put in its places.
  if (formatWholeInField(sum.blockSum, block_picture::whole, tail + checksumAt) < 0) {
    char picture[numberInFieldRoom(block_picture::whole)];
    const int length = formatNumberInField(static_cast<Extended>(sum.blockSum), block_picture::whole, picture);
    std::memcpy(tail + checksumAt, picture, static_cast<std::size_t>(length));
    std::memcpy(tail + checksumAt + length, "\r\n\r\n", 4);
    return static_cast<int>(tail - out) + checksumAt + length + 4;
  }
  return static_cast<int>(tail - out) + tailLength;
}

}  // namespace

int composeStandardBlockAt(char* out, std::string_view name, const StandardSet& set, int fieldColumnSums,
                           BlockSum& sum) {
  constexpr std::string_view label = "Satellite: ";
  std::memcpy(out, label.data(), label.size());
  copyBytes(out + label.size(), name.data(), name.size());
  const auto lines = static_cast<int>(label.size() + name.size());
  return lines + composeStandardLines(out + lines, set, fieldColumnSums, sum);
}

void composeStandardBlock(const Text& satelliteName, const StandardSet& set, int fieldColumnSums, BlockSum& sum,
                          BlockBytes& out) {
  out.nameAt = 11;  // after "Satellite: "
  out.nameLeftOut = satelliteName.length() > BlockBytes::maxComposedName;
  out.length = composeStandardBlockAt(out.bytes, out.nameLeftOut ? std::string_view() : satelliteName.view(), set,
                                      fieldColumnSums, sum);
}

}  // namespace tle
