// The fast path of real-field reading: a field of the listing's usual shape
// (optional sign, at most nine digits, a power of ten that can give a normal
// float) is converted by one exact float operation where both operands are
// floats, otherwise by one double multiplication and a checked rounding to
// float. Anything else is left to the general scanner and conversion, which
// give the same bits.
#pragma once

#include "format/float_environment.h"
#include "format/powers_of_ten.h"

#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

namespace zk {

// sign × mantissa × 10^power, as a tokeniser of a short field leaves it.
struct ShortDecimal {
  bool negative = false;
  std::uint32_t mantissa = 0; // at most nine digits
  int power = 0;
};

namespace short_decimal_detail {

// 10^k up to 10^10 are floats (5^10 < 2^24), as is every integer below 2^24.
inline constexpr int kMaxExactFloatPower = 10;
inline constexpr std::uint32_t kExactFloatMantissa = std::uint32_t{1} << 24;
inline constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
static_assert(std::size(kFloatPowers) == kMaxExactFloatPower + 1);

// A mantissa of one to nine digits gives a normal float only with a power
// of ten in this range.
inline constexpr int kMinPower = -47;
inline constexpr int kMaxPower = 38;
static_assert(kMinPower >= kMinDoublePower && kMaxPower <= kMaxDoublePower);
// The 29 bits of a double's significand below a float's 24, their value at a
// midpoint between two floats, and how close to it (in units of the last
// place of the double) the product may land and still round like the exact
// value: the mantissa is exact, the power and the product are each rounded
// once, so the product lies within 2 units of the exact value.
inline constexpr std::uint64_t kBelowFloatPrecision = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kFloatMidpoint = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kMidpointMarginInDoubleUlps = 8;
inline constexpr double kMinNormal = std::numeric_limits<float>::min();
inline constexpr double kMax = std::numeric_limits<float>::max();

} // namespace short_decimal_detail

// True with the float nearest to `number` when the fast conversion decides
// it; false (value untouched) near a rounding midpoint or outside the normal
// floats. Inline: the sample-line reader calls it for every field.
inline bool roundShortDecimal(const ShortDecimal &number, float &value) {
  using namespace short_decimal_detail;
  const std::uint32_t sign = static_cast<std::uint32_t>(number.negative) << 31;
  // A mantissa below 2^24 and a power of ten up to 10^10 are both floats,
  // so one float multiplication or division is the correctly rounded value.
  if (number.mantissa < kExactFloatMantissa && number.power >= -kMaxExactFloatPower &&
      number.power <= kMaxExactFloatPower) {
    const auto mantissa = static_cast<float>(number.mantissa);
    const float magnitude = number.power >= 0 ? mantissa * kFloatPowers[number.power]
                                              : mantissa / kFloatPowers[-number.power];
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
    return true;
  }
  if (number.mantissa == 0) {
    value = std::bit_cast<float>(sign);
    return true;
  }
  if (number.power < kMinPower || number.power > kMaxPower)
    return false;
  const double wide = static_cast<double>(number.mantissa) * powerOfTen(number.power);
  // Rounding the product to a float rounds the exact value the same way
  // unless a midpoint between two floats lies within the product's error, or
  // the value is outside the normal floats.
  const auto belowFloat = std::bit_cast<std::uint64_t>(wide) & kBelowFloatPrecision;
  // Unsigned: below the window the difference wraps to a huge value, so one
  // comparison tests both ends of [midpoint - margin, midpoint + margin].
  const bool nearMidpoint = belowFloat - (kFloatMidpoint - kMidpointMarginInDoubleUlps) <=
                            2 * kMidpointMarginInDoubleUlps;
  if (nearMidpoint || !(wide >= kMinNormal && wide <= kMax))
    return false;
  const auto magnitude = std::bit_cast<std::uint32_t>(static_cast<float>(wide));
  value = std::bit_cast<float>(magnitude | sign);
  return true;
}

// True with `value` set when the field has the short shape: leading blanks,
// an optional sign, digits with an optional point, an optional exponent
// (E or D and a signed or unsigned integer, or a sign and an integer), no
// other blank. Without a point the last `impliedDecimals` digits are decimals.
bool readShortDecimal(std::string_view field, int impliedDecimals, float &value);

} // namespace zk
