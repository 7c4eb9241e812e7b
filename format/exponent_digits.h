// The significant digits of a float's exponent-form field, found by one
// scaled multiplication in double precision; where the scaled value lies too
// close to a rounding midpoint for that to be certain, the caller takes the
// exact (slower) conversion.
#pragma once

#include <cstdint>

namespace zk {

inline constexpr int kMaxFastDigits = 7;

struct ExponentDigits {
  std::uint32_t digits = 0; // exactly `count` decimal digits, the first nonzero
  int exponent = 0;         // value ≈ 0.digits × 10^exponent
};

// For finite nonzero `value` and 1 ≤ count ≤ kMaxFastDigits: true with the
// correctly rounded digits, false when a midpoint is too close to decide.
bool fastExponentDigits(float value, int count, ExponentDigits &result);

} // namespace zk
