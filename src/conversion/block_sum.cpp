#include "conversion/block_sum.h"

#include <array>
#include <cstddef>

#include "textnum/fast_paths.h"
#include "textnum/wide_bytes.h"

#if defined(TLE_WIDE_BYTES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "conversion/line_sums_avx2.h"
#define TLE_AVX2_SUMS 1
#endif

namespace tle {

namespace {

constexpr auto addsToBlockSum = [] {
  std::array<unsigned char, 256> value{};
  for (int byte = 0; byte < 256; ++byte)
    value[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(blockSumValue(static_cast<unsigned char>(byte)));
  return value;
}();

#if defined(TLE_WIDE_BYTES)
// Sixteen bytes at once: each byte's value as blockSumValue gives it,
// "+" apart (digits their value, "-" 1, every other byte zero), and where
// the "+" stand (0xFF). A byte minus "0" that is at most 9 as an unsigned
// byte is a digit and worth that difference; "-" and "+" are found by
// equality. Each byte's value is at most 9, so the bytes never carry into
// each other.
struct SixteenBytes {
  __m128i values;
  __m128i pluses;
};
SixteenBytes sixteenBytes(const unsigned char* bytes) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const __m128i v = _mm_and_si128(d, isDigit);
  return {_mm_add_epi8(v, _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')), _mm_set1_epi8(1))),
          _mm_cmpeq_epi8(x, _mm_set1_epi8('+'))};
}

// The values kept where `keep` is 0xFF, "+" worth `plus`, added up into
// the two 64-bit halves of the result.
__m128i keptSum(const SixteenBytes& b, __m128i keep, __m128i plus) {
  const __m128i v = _mm_add_epi8(b.values, _mm_and_si128(b.pluses, plus));
  return _mm_sad_epu8(_mm_and_si128(v, keep), _mm_setzero_si128());
}

__m128i sixteenValues(const unsigned char* bytes, __m128i keep, __m128i plus) {
  return keptSum(sixteenBytes(bytes), keep, plus);
}

// The sum of the two halves.
int halvesSum(__m128i halves) { return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)); }

// Sixteen zeros, then sixteen 0xFF: loaded from 16 - k, the first k bytes
// are left out and the rest kept.
constexpr unsigned char ramp[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                    0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// The sum of n bytes, each kept where keep (when given) is 0xFF, one by
// one: the reference of every wide sum below.
int sumBytesOneByOne(const unsigned char* bytes, std::size_t n, const unsigned char* keep, int plusValue) {
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep && !keep[i]) continue;
    sum += bytes[i] == '+' ? plusValue : addsToBlockSum[bytes[i]];
  }
  return sum;
}

// The same, sixteen at a time where the processor allows; the last part of
// a text of at least sixteen bytes as the sixteen bytes that end it, those
// already counted left out, so no byte past the end is read.
int sumBytes(const unsigned char* bytes, std::size_t n, const unsigned char* keep, int plusValue) {
#if defined(TLE_WIDE_BYTES)
  if (n >= 16 && !fast_paths::references) {
    std::size_t i = 0;
    const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i plus = _mm_set1_epi8(static_cast<char>(plusValue));
    auto keptAt = [&](std::size_t at) {
      return keep ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + at)) : all;
    };
    __m128i halves = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) halves = _mm_add_epi64(halves, sixteenValues(bytes + i, keptAt(i), plus));
    if (i < n) {
      const std::size_t from = n - 16;
      const std::size_t counted = i - from;
      const __m128i uncounted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 16 - counted));
      halves = _mm_add_epi64(halves, sixteenValues(bytes + from, _mm_and_si128(keptAt(from), uncounted), plus));
    }
    return halvesSum(halves);
  }
#endif
  return sumBytesOneByOne(bytes, n, keep, plusValue);
}

constexpr auto summed = static_cast<std::size_t>(element_line::summedColumns);
#if defined(TLE_AVX2_SUMS)
// Sixty-four zeros, then 32 0xFF: loaded from 64 - k, the first k of 32
// bytes are left out and the rest kept.
constexpr auto lastFrom64 = [] {
  std::array<unsigned char, 96> keep{};
  for (std::size_t i = 64; i < keep.size(); ++i) keep[i] = 0xFF;
  return keep;
}();
#endif
#if defined(TLE_WIDE_BYTES)
// The checksum's columns as a mask, for the wide line sums.
constexpr LineColumns summedColumns = [] {
  LineColumns columns;
  for (std::size_t c = 0; c < summed; ++c) columns.keep[c] = 0xFF;
  return columns;
}();
#endif

// The references the switch takes (fast_paths.h), out of the way of the
// paths they stand beside.
#if defined(TLE_WIDE_BYTES)
[[gnu::cold, gnu::noinline]] int shortTextSumByReference(const char* bytes, int length) {
  return sumBytesOneByOne(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length), nullptr, 2);
}
#endif

// The digits written out from their whole number, one by one.
[[gnu::cold, gnu::noinline]] DecimalDigits writtenOut(const WholeDigits& d) {
  DecimalDigits digits;
  digits.sign = d.sign;
  digits.count = d.count;
  digits.exponent = d.exponent;
  std::uint64_t rest = d.whole;
  for (int i = d.count - 1; i >= 0; --i, rest /= 10) digits.digits[i] = static_cast<char>('0' + rest % 10);
  return digits;
}

}  // namespace

void BlockSum::addShortText(const char* bytes, int length) {
#if defined(TLE_WIDE_BYTES)
  if (fast_paths::references) [[unlikely]] {
    blockSum = static_cast<std::int16_t>(blockSum + shortTextSumByReference(bytes, length));
    return;
  }
  // Sixteen 0xFF, then sixteen zeros: loaded from 16 - length, the first
  // `length` bytes are kept.
  static constexpr unsigned char firstKept[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,
                                                  0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstKept + 16 - length));
  const __m128i halves = sixteenValues(reinterpret_cast<const unsigned char*>(bytes), keep, _mm_set1_epi8(2));
  blockSum = static_cast<std::int16_t>(blockSum + halvesSum(halves));
#else
  blockSum = static_cast<std::int16_t>(blockSum + shortTextSumOneByOne(bytes, length));
#endif
}

int shortTextSumOneByOne(const char* bytes, int length) {
  return sumBytesOneByOne(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length), nullptr, 2);
}

void BlockSum::addText(std::string_view text) {
  const int added = sumBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 2);
  blockSum = static_cast<std::int16_t>(blockSum + added);
}

namespace {

// What the string form adds besides its digits: the sign, and in the
// exponent form the exponent's sign and digits (the "E" adds nothing).
int signsAndExponentSum(char sign, int exponent, int count) {
  int added = sign == '-' ? blockSumValue('-') : 0;
  const WholeDigits d{.sign = sign, .count = count, .exponent = exponent};
  if (inExponentForm(d)) {
    const int x = shownExponent(d);
    added += blockSumValue(x >= 0 ? '+' : '-');
    for (int magnitude = x >= 0 ? x : -x; magnitude != 0; magnitude /= 10) added += magnitude % 10;
  }
  return added;
}

}  // namespace

// The reference of both forms below: the string form written out and
// summed byte by byte.
[[gnu::cold]] void BlockSum::addStringFormByText(const DecimalDigits& d) {
  FreeText text;
  layoutFree(d, text);
  const std::string_view form = text.stringForm();
  const int added = sumBytesOneByOne(reinterpret_cast<const unsigned char*>(form.data()), form.size(), nullptr, 2);
  blockSum = static_cast<std::int16_t>(blockSum + added);
}

void BlockSum::addStringForm(const DecimalDigits& d) {
  static_assert(sizeof d.digits >= 16);
  if (fast_paths::references) [[unlikely]] {
    addStringFormByText(d);
    return;
  }
  int added = 0;
  if (d.count <= 16) {
    addShortText(d.digits, d.count);
  } else {
    added = sumBytes(reinterpret_cast<const unsigned char*>(d.digits), static_cast<std::size_t>(d.count), nullptr, 2);
  }
  blockSum = static_cast<std::int16_t>(blockSum + added + signsAndExponentSum(d.sign, d.exponent, d.count));
}

namespace {

// The sum of the eight decimal digits of n (below 10^8), leading zeros
// adding nothing: the digits formed in the bytes of one word (two fours
// in the halves, two pairs in each half's 16-bit lanes, two digits in each
// lane's bytes; x / 100 as x * 5243 >> 19 below 10^4, y / 10 as
// y * 103 >> 10 below 100), then added up by one multiplication, the sum
// (at most 72) landing in the top byte.
int eightDigitSum(std::uint32_t n) {
  const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007Fu;
  const std::uint64_t pairs = ((fours - 100 * hundreds) << 16) | hundreds;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
  const std::uint64_t digits = ((pairs - 10 * tens) << 8) | tens;
  return static_cast<int>((digits * 0x0101010101010101u) >> 56);
}

}  // namespace

int wholeDigitSum(std::uint64_t n) {
  const std::uint64_t high = n / 100000000;
  return static_cast<int>(high / 100000000) + eightDigitSum(static_cast<std::uint32_t>(high % 100000000)) +
         eightDigitSum(static_cast<std::uint32_t>(n % 100000000));
}

void BlockSum::addStringForm(const WholeDigits& d) {
  if (fast_paths::references) [[unlikely]] {
    addStringFormByText(writtenOut(d));
    return;
  }
  blockSum =
      static_cast<std::int16_t>(blockSum + wholeDigitSum(d.whole) + signsAndExponentSum(d.sign, d.exponent, d.count));
}

int checksumDigitSum(std::string_view line) {
#if defined(TLE_WIDE_BYTES)
  if (fast_paths::references) [[unlikely]]
    return checksumDigitSumOneByOne(line);
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  // The first 64 summed columns in four pieces, then the last four as the
  // last four of the sixteen bytes that end at the last summed column.
  static_assert(summed == 64 + 4);
  const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i none = _mm_setzero_si128();
  __m128i halves = _mm_setzero_si128();
  for (std::size_t i = 0; i < 64; i += 16) halves = _mm_add_epi64(halves, sixteenValues(bytes + i, all, none));
  const __m128i lastFour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 4));  // 12 zeros, 4 kept
  halves = _mm_add_epi64(halves, sixteenValues(bytes + summed - 16, lastFour, none));
  return halvesSum(halves);
#else
  return checksumDigitSumOneByOne(line);
#endif
}

int checksumDigitSumOneByOne(std::string_view line) {
  return sumBytesOneByOne(reinterpret_cast<const unsigned char*>(line.data()), summed, nullptr, 0);
}

LineDigitSums lineDigitSumsBy16(const char* line, const LineColumns& fields) {
#if defined(TLE_WIDE_BYTES)
  // Each byte's value once ("+" apart), then kept by either mask: every
  // byte of the first 64 columns and the last summed ones for the
  // checksum, the fields' columns with "+" worth 2 for the block. Four
  // pieces, then the sixteen bytes that end the line with those already
  // counted left out: no byte past the line is read. A byte adds at most 9
  // in each of the five pieces, so the kept values are added up bytewise
  // (at most 45 in a byte, no carry) and summed across only once at the end.
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  constexpr std::size_t whole = 64;
  constexpr std::size_t tailFrom = static_cast<std::size_t>(element_line::length) - 16;
  static_assert(element_line::length > static_cast<int>(whole) && tailFrom < whole && summed >= whole);
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi8(2);
  __m128i checksum = zero, block = zero;
  auto add = [&](std::size_t at, __m128i inFields) {
    const SixteenBytes b = sixteenBytes(bytes + at);
    checksum = _mm_add_epi8(checksum, b.values);
    block = _mm_add_epi8(block, _mm_and_si128(_mm_add_epi8(b.values, _mm_and_si128(b.pluses, two)), inFields));
  };
  for (std::size_t i = 0; i < whole; i += 16) add(i, _mm_load_si128(reinterpret_cast<const __m128i*>(fields.keep + i)));
  const __m128i uncounted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 16 - (whole - tailFrom)));
  const SixteenBytes tail = sixteenBytes(bytes + tailFrom);
  checksum = _mm_add_epi8(
      checksum,
      _mm_and_si128(
          tail.values,
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(summedColumns.keep + tailFrom)), uncounted)));
  block = _mm_add_epi8(
      block, _mm_and_si128(
                 _mm_add_epi8(tail.values, _mm_and_si128(tail.pluses, two)),
                 _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fields.keep + tailFrom)), uncounted)));
  // Both sums' halves side by side, then the halves added.
  const __m128i c = _mm_sad_epu8(checksum, zero), f = _mm_sad_epu8(block, zero);
  const __m128i both = _mm_add_epi64(_mm_unpacklo_epi64(c, f), _mm_unpackhi_epi64(c, f));
  return {_mm_cvtsi128_si32(both), _mm_cvtsi128_si32(_mm_unpackhi_epi64(both, both))};
#else
  return lineDigitSumsOneByOne(line, fields);
#endif
}

#if defined(TLE_AVX2_SUMS)

bool wideLineSums() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

// Thirty-two bytes at once: the first 64 columns in two pieces, then the
// 32 bytes that end the line with the 27 already counted left out (no byte
// past the line is read). As in lineDigitSumsBy16 the kept values are added
// bytewise (at most 27 in a byte) and summed across once; the two sums go
// side by side in each 64-bit lane, the checksum's in its low half and the
// fields' in its high one (each lane's sum is below 2^11).
// The values of 32 bytes (as sixteenBytes gives them), kept by the two
// masks and added bytewise into the two sums.
struct ThirtyTwoSums {
  __m256i checksum;
  __m256i block;
};
[[gnu::target("avx2"), gnu::always_inline]] inline void addThirtyTwo(ThirtyTwoSums& sums, const unsigned char* bytes,
                                                                     const unsigned char* inChecksum,
                                                                     const unsigned char* inFields, int leftOut) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
  const __m256i digits = _mm256_and_si256(d, _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d));
  const __m256i values =
      _mm256_add_epi8(digits, _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-')), _mm256_set1_epi8(1)));
  const __m256i pluses = _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')), _mm256_set1_epi8(2));
  const __m256i counted = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lastFrom64.data() + 64 - leftOut));
  const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(inChecksum)), counted);
  const __m256i f = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(inFields)), counted);
  sums.checksum = _mm256_add_epi8(sums.checksum, _mm256_and_si256(values, c));
  sums.block = _mm256_add_epi8(sums.block, _mm256_and_si256(_mm256_add_epi8(values, pluses), f));
}

// Thirty-two bytes at once: the first 64 columns in two pieces, then the
// 32 bytes that end the line with the 27 already counted left out (no byte
// past the line is read). As in lineDigitSumsBy16 the kept values are added
// bytewise (at most 27 in a byte) and summed across once; the two sums go
// side by side in each 64-bit lane, the checksum's in its low half and the
// fields' in its high one (each lane's sum is below 2^11).
[[gnu::target("avx2")]] LineDigitSums lineDigitSumsBy32(const char* line, const LineColumns& fields) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  constexpr int tailFrom = element_line::length - 32;
  static_assert(tailFrom < 64 && tailFrom + 32 <= LineColumns::width);
  ThirtyTwoSums sums{_mm256_setzero_si256(), _mm256_setzero_si256()};
  addThirtyTwo(sums, bytes, summedColumns.keep, fields.keep, 0);
  addThirtyTwo(sums, bytes + 32, summedColumns.keep + 32, fields.keep + 32, 0);
  addThirtyTwo(sums, bytes + tailFrom, summedColumns.keep + tailFrom, fields.keep + tailFrom, 64 - tailFrom);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes =
      _mm256_or_si256(_mm256_sad_epu8(sums.checksum, zero), _mm256_slli_epi64(_mm256_sad_epu8(sums.block, zero), 32));
  __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  halves = _mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves));
  return {static_cast<int>(both & 0xFFFF'FFFFu), static_cast<int>(both >> 32)};
}

// Both lines of a set in one pass of six pieces, the constants and the
// reduction shared.
[[gnu::target("avx2")]] SetLineSums setLineSumsBy32(const char* line1, const char* line2) {
  constexpr int tailFrom = element_line::length - 32;
  const auto* first = reinterpret_cast<const unsigned char*>(line1);
  const auto* second = reinterpret_cast<const unsigned char*>(line2);
  ThirtyTwoSums a{_mm256_setzero_si256(), _mm256_setzero_si256()};
  ThirtyTwoSums b = a;
  const unsigned char* const summedKeep = summedColumns.keep;
  addThirtyTwo(a, first, summedKeep, line1FieldColumns.keep, 0);
  addThirtyTwo(b, second, summedKeep, line2FieldColumns.keep, 0);
  addThirtyTwo(a, first + 32, summedKeep + 32, line1FieldColumns.keep + 32, 0);
  addThirtyTwo(b, second + 32, summedKeep + 32, line2FieldColumns.keep + 32, 0);
  addThirtyTwo(a, first + tailFrom, summedKeep + tailFrom, line1FieldColumns.keep + tailFrom, 64 - tailFrom);
  addThirtyTwo(b, second + tailFrom, summedKeep + tailFrom, line2FieldColumns.keep + tailFrom, 64 - tailFrom);
  return avx2::foldLineSums(a.checksum, a.block, b.checksum, b.block);
}

#else

bool wideLineSums() { return false; }
LineDigitSums lineDigitSumsBy32(const char* line, const LineColumns& fields) { return lineDigitSumsBy16(line, fields); }
SetLineSums setLineSumsBy32(const char* line1, const char* line2) { return setLineSumsBy16(line1, line2); }

#endif

// Until this is set at the start, lineDigitSums takes the sixteen-byte
// sums, which give the same answers.
const bool line_sums::wide = wideLineSums();

LineDigitSums lineDigitSums(const char* bytes, const LineColumns& fields) {
  if (fast_paths::references) [[unlikely]]
    return lineDigitSumsOneByOne(bytes, fields);
  return line_sums::wide ? lineDigitSumsBy32(bytes, fields) : lineDigitSumsBy16(bytes, fields);
}

SetLineSums setLineSumsBy16(const char* line1, const char* line2) {
  return {lineDigitSumsBy16(line1, line1FieldColumns), lineDigitSumsBy16(line2, line2FieldColumns)};
}

LineDigitSums lineDigitSumsOneByOne(const char* line, const LineColumns& fields) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  return {sumBytesOneByOne(bytes, summed, nullptr, 0),
          sumBytesOneByOne(bytes, static_cast<std::size_t>(element_line::length), fields.keep, 2)};
}

int widthDigitSum(const char* columns, const LineColumns& kept) {
#if defined(TLE_WIDE_BYTES)
  if (fast_paths::references) [[unlikely]]
    return widthDigitSumOneByOne(columns, kept);
  const auto* bytes = reinterpret_cast<const unsigned char*>(columns);
  static_assert(LineColumns::width % 16 == 0);
  const __m128i plus = _mm_set1_epi8(2);
  __m128i halves = _mm_setzero_si128();
  for (int i = 0; i < LineColumns::width; i += 16) {
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kept.keep + i));
    halves = _mm_add_epi64(halves, sixteenValues(bytes + i, keep, plus));
  }
  return halvesSum(halves);
#else
  return widthDigitSumOneByOne(columns, kept);
#endif
}

int widthDigitSumOneByOne(const char* columns, const LineColumns& kept) {
  return sumBytesOneByOne(reinterpret_cast<const unsigned char*>(columns), LineColumns::width, kept.keep, 2);
}

// The reference: one byte at a time in every build.
int columnDigitSum(std::string_view line, const LineColumns& columns, int plusValue) {
  const std::size_t n = line.size() < LineColumns::width ? line.size() : LineColumns::width;
  return sumBytesOneByOne(reinterpret_cast<const unsigned char*>(line.data()), n, columns.keep, plusValue);
}

}  // namespace tle
