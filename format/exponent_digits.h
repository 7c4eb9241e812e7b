// The significant digits of a float's exponent-form field, found by one
// scaled multiplication in double precision; where the scaled value lies too
// close to a rounding midpoint for that to be certain, the caller takes the
// exact (slower) conversion.
#pragma once

#include "format/float_environment.h"
#include "format/powers_of_ten.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zk {

inline constexpr int kMaxFastDigits = 7;

struct ExponentDigits {
  std::uint32_t digits = 0; // exactly `count` decimal digits, the first nonzero
  int exponent = 0;         // value ≈ 0.digits × 10^exponent
};

namespace exponent_digits_detail {

inline constexpr std::uint32_t kTens[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// The scaled value carries a relative error of a few units in the last place
// of a double; below 10^7 that is far less than this margin, in units of the
// last digit found (the scaled value's units).
inline constexpr double kMidpointMarginInLastDigits = 1e-6;

// With 2^(e-1) ≤ magnitude < 2^e, the decimal exponent is this estimate or one more.
inline int estimateDecimalExponent(double magnitude) {
  const int binary =
      static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1022;
  // floor(k × log10 2) = (k × 78913) >> 18 for |k| < 1650 (an arithmetic shift).
  return ((binary - 1) * 78913 >> 18) + 1;
}

} // namespace exponent_digits_detail

// For 1 ≤ count ≤ kMaxFastDigits: true with the correctly rounded digits of
// a finite nonzero `value`; false for zero and non-finite values and when a
// midpoint is too close to decide.
// Inline, so that a constant count folds into the scaling.
inline bool fastExponentDigits(float value, int count, ExponentDigits &result) {
  using namespace exponent_digits_detail;
  assert(count >= 1 && count <= kMaxFastDigits);
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude > 0.0 && magnitude <= std::numeric_limits<float>::max()))
    return false; // zero, infinite or not a number: no digits to find
  // Aim at 10^(exponent-1) ≤ magnitude < 10^exponent, so that the scaled
  // value has `count` digits before its point. The estimate is one short for
  // about a third of all values, at random: a comparison with the decade's
  // start, not a branch, puts that right. Where the comparison errs (a
  // magnitude within rounding of a power of ten) both choices scale to the
  // same digits once rounded and carried.
  const int estimate = estimateDecimalExponent(magnitude);
  const int exponent = estimate + (magnitude >= powerOfTen(estimate) ? 1 : 0);
  const double scaled = magnitude * powerOfTen(count - exponent);
  // Adding and taking away 2^52 rounds the positive scaled value (below
  // 10^7) to its nearest integer; where it lies about half way between two,
  // the exact conversion decides.
  const double rounded = (scaled + 0x1p52) - 0x1p52;
  if (std::fabs(scaled - rounded) > 0.5 - kMidpointMarginInLastDigits)
    return false;
  const auto digits = static_cast<std::uint32_t>(rounded);
  if (digits == kTens[count]) { // 9.9995 → 0.1000E+02
    result = {kTens[count - 1], exponent + 1};
    return true;
  }
  result = {digits, exponent};
  return true;
}

} // namespace zk
