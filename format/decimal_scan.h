// Tokenising a numeric field: the characters of one fixed-column field become
// a plain decimal record (sign, significant digits, power of ten). Converting
// that record to a binary value is a separate stage (decimal_to_float.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zk {

// Enough significant digits to round any decimal correctly to a 32-bit float:
// the exact midpoints between floats need at most 112; later digits only say
// whether the value lies above such a midpoint, which `inexactTail` records.
inline constexpr int kMaxSignificantDigits = 120;

enum class ScanStatus : std::uint8_t { Number, Invalid };

// value = (-1)^negative × 0.d1 d2 … dn × 10^exponent (with the sticky tail).
struct DecimalNumber {
  ScanStatus status = ScanStatus::Number;
  bool negative = false;
  bool inexactTail = false;    // nonzero digits dropped beyond kMaxSignificantDigits
  std::int32_t digitCount = 0; // 0 means the value is zero
  std::int32_t exponent = 0;   // saturated far beyond any float's range
  std::array<char, kMaxSignificantDigits> digits{};
};

// Reals of `fw.d` and `ew.d`: blanks anywhere are ignored, all blank is zero;
// optional sign, digits with an optional point, then optionally an exponent
// ("E" or "D" and an optionally signed integer, or a sign and an integer).
// Without a point the last `impliedDecimals` digits are decimals.
DecimalNumber scanRealField(std::string_view field, int impliedDecimals);

enum class IntegerStatus : std::uint8_t { Number, Invalid, OutOfRange };

struct ScannedInteger {
  IntegerStatus status = IntegerStatus::Number;
  std::int32_t value = 0;
};

// Integers of `iw`: blanks anywhere are ignored, all blank is zero; optional
// sign, then digits; the value must fit 32 bits.
ScannedInteger scanIntegerField(std::string_view field);

} // namespace zk
