// Exact whole-number arithmetic for checking the number conversions
// against an independent computation: a small unsigned big integer and the
// exact decomposition of extended, double and single values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textnum/extended.h"

namespace tle::exact {

class BigNat {
 public:
  BigNat() = default;
  explicit BigNat(std::uint64_t v) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  static BigNat powerOf(std::uint32_t base, int exponent) {
    // Several factors at a time, as many as fit 32 bits.
    std::uint32_t chunk = 1;
    int perChunk = 0;
    while (static_cast<std::uint64_t>(chunk) * base <= 0xFFFFFFFFu) {
      chunk *= base;
      ++perChunk;
    }
    BigNat r(1);
    for (; exponent >= perChunk; exponent -= perChunk) r.multiplySmall(chunk);
    for (int i = 0; i < exponent; ++i) r.multiplySmall(base);
    return r;
  }

  bool isZero() const { return limbs_.empty(); }

  BigNat& multiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
    return *this;
  }

  BigNat& shiftLeft(int bits) {
    if (isZero() || bits == 0) return *this;
    const int whole = bits / 32;
    const int part = bits % 32;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0u);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = static_cast<std::size_t>(whole); i < limbs_.size(); ++i) {
        std::uint32_t next = limbs_[i] >> (32 - part);
        limbs_[i] = (limbs_[i] << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    return *this;
  }

  friend BigNat operator*(const BigNat& a, const BigNat& b) {
    BigNat r;
    if (a.isZero() || b.isZero()) return r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0u);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        std::uint64_t v = static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = static_cast<std::uint32_t>(v);
        carry = v >> 32;
      }
      r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    r.trim();
    return r;
  }

  friend BigNat operator+(const BigNat& a, const BigNat& b) {
    BigNat r;
    std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
    r.limbs_.assign(n + 1, 0u);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t v = carry;
      if (i < a.limbs_.size()) v += a.limbs_[i];
      if (i < b.limbs_.size()) v += b.limbs_[i];
      r.limbs_[i] = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    r.limbs_[n] = static_cast<std::uint32_t>(carry);
    r.trim();
    return r;
  }

  // a - b for a >= b.
  friend BigNat operator-(const BigNat& a, const BigNat& b) {
    BigNat r = a;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
      std::int64_t v = static_cast<std::int64_t>(r.limbs_[i]) - borrow -
                       (i < b.limbs_.size() ? static_cast<std::int64_t>(b.limbs_[i]) : 0);
      borrow = v < 0 ? 1 : 0;
      r.limbs_[i] = static_cast<std::uint32_t>(v + (borrow << 32));
    }
    r.trim();
    return r;
  }

  // Divides by a small divisor in place and returns the remainder.
  std::uint32_t divideSmall(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      std::uint64_t v = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(v / divisor);
      remainder = v % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  std::string decimal() const {
    if (isZero()) return "0";
    BigNat rest = *this;
    std::string reversed;
    while (!rest.isZero()) {
      // Nine digits at a time.
      std::uint32_t group = rest.divideSmall(1000000000u);
      for (int i = 0; i < 9; ++i) {
        reversed.push_back(static_cast<char>('0' + group % 10));
        group /= 10;
      }
    }
    while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
    return std::string(reversed.rbegin(), reversed.rend());
  }

  // Approximately, for reporting distances.
  long double approximate() const {
    long double r = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) r = r * 0x1p32L + limbs_[i];
    return r;
  }

  friend int compare(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // |a - b|
  friend BigNat distance(const BigNat& a, const BigNat& b) { return compare(a, b) >= 0 ? a - b : b - a; }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// A finite non-zero binary value as significand * 2^exponent, the
// significand a whole number.
struct Binary {
  std::uint64_t significand;
  int exponent;
};

// The 64-bit significand of an extended value (its integer bit set for a
// normal number) and the exponent of its last bit.
inline Binary decompose(Extended v) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &v, sizeof v);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, raw, 8);
  std::memcpy(&signAndExponent, raw + 8, 2);
  return {significand, (signAndExponent & 0x7FFF) - 16383 - 63};
}

inline std::uint64_t bitsOf(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  return bits;
}

inline std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof f);
  return bits;
}

inline double doubleFromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline float singleFromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// True when r is M * 10^-F rounded to a 64-bit significand, to nearest
// with ties to even (M > 0, r a normal extended value below 2^64).
inline bool isRoundedQuotient(Extended r, std::uint64_t m, int f) {
  Binary b = decompose(r);
  if ((b.significand >> 63) == 0 || b.exponent > 0) return false;
  // |M * 2^-k - R * 10^F| <= 10^F / 2, ties to even R.
  BigNat scaledM = BigNat(m).shiftLeft(-b.exponent);
  BigNat power = BigNat::powerOf(10, f);
  BigNat scaledR = BigNat(b.significand) * power;
  BigNat twice = distance(scaledM, scaledR);
  twice.multiplySmall(2);
  // Just below a power of two the next value down is only half a unit away.
  if (b.significand == (1ULL << 63) && compare(scaledM, scaledR) < 0) twice.multiplySmall(2);
  int c = compare(twice, power);
  return c < 0 || (c == 0 && (b.significand & 1) == 0);
}

// How far the normal positive value r lies from 10^p, in units of the
// last bit of r's 64-bit significand.
inline long double unitsFromPowerOfTen(Extended r, int p) {
  Binary b = decompose(r);
  BigNat significand(b.significand);
  if (p >= 0) {
    BigNat power = BigNat::powerOf(10, p);
    if (b.exponent >= 0) {
      BigNat scaled = significand;
      scaled.shiftLeft(b.exponent);
      return distance(scaled, power).approximate() / std::ldexp(1.0L, b.exponent);
    }
    power.shiftLeft(-b.exponent);
    return distance(significand, power).approximate();
  }
  // r = R 2^k against 10^p, k < 0: |R 10^-p - 2^-k| / 10^-p units.
  BigNat power = BigNat::powerOf(10, -p);
  BigNat one(1);
  one.shiftLeft(-b.exponent);
  return distance(significand * power, one).approximate() / power.approximate();
}

// The exact decimal expansion of a finite double, as "0.000670300..." or
// "-1.5" or "612": a double is a binary fraction, so it has one.
inline std::string exactDecimal(double d) {
  if (d == 0) return "0";
  int exponent;
  long double fraction = std::frexp(static_cast<long double>(d), &exponent);
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction < 0 ? -fraction : fraction, 64));
  exponent -= 64;
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++exponent;
  }
  std::string digits;
  int fractionDigits = 0;
  if (exponent >= 0) {
    digits = BigNat(significand).shiftLeft(exponent).decimal();
  } else {
    // m / 2^n = m * 5^n / 10^n
    digits = (BigNat(significand) * BigNat::powerOf(5, -exponent)).decimal();
    fractionDigits = -exponent;
  }
  if (static_cast<int>(digits.size()) <= fractionDigits) {
    digits.insert(digits.begin(), static_cast<std::size_t>(fractionDigits + 1) - digits.size(), '0');
  }
  if (fractionDigits > 0) digits.insert(digits.end() - fractionDigits, '.');
  if (d < 0) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace tle::exact
