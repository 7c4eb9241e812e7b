// The fast path of real-field reading: a field of the listing's usual shape
// (optional sign, at most nine digits, a power of ten that can give a normal
// float) is converted by one exact float operation where both operands are
// floats, otherwise by one double multiplication and a checked rounding to
// float. Anything else is left to the general scanner and conversion, which
// give the same bits.
#pragma once

#include "format/float_environment.h"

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

// 10^k for kMinPower ≤ k ≤ kMaxPower, each the double nearest to it (the
// compiler rounds decimal literals correctly). A mantissa of one to nine
// digits gives a normal float only with a power in this range.
inline constexpr int kMinPower = -47;
inline constexpr int kMaxPower = 38;
inline constexpr double kPowers[] = {
    1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35,
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
    1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,
    1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,
    1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38};
static_assert(std::size(kPowers) == kMaxPower - kMinPower + 1);
// The 29 bits of a double's significand below a float's 24, their value at a
// midpoint between two floats, and how close to it (in units of the last
// place of the double) the product may land and still round like the exact
// value: the mantissa is exact, the power and the product are each rounded
// once, so the product lies within 2 units of the exact value.
inline constexpr std::uint64_t kBelowFloatPrecision = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kFloatMidpoint = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kMidpointMargin = 8;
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
  const auto index = static_cast<unsigned>(number.power - kMinPower);
  if (index >= std::size(kPowers))
    return false;
  const double wide = static_cast<double>(number.mantissa) * kPowers[index];
  // Rounding the product to a float rounds the exact value the same way
  // unless a midpoint between two floats lies within the product's error, or
  // the value is outside the normal floats.
  const auto belowFloat = std::bit_cast<std::uint64_t>(wide) & kBelowFloatPrecision;
  const bool nearMidpoint = belowFloat - (kFloatMidpoint - kMidpointMargin) <= 2 * kMidpointMargin;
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
