// What every vector path of the (5e10.4) lines shares: where each value's
// field lies in the lines, and the scaled double multiplication, rounded in
// fixed point, that gives a field's four digits.
#pragma once

#include "format/number_fields.h"
#include "format/powers_of_ten.h"
#include "format/usual_exponent_lines.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zk::exponent_lines {

inline constexpr std::size_t kLineSize = kUsualFieldsPerLine * kUsualFieldWidth + 1;

// Where the field of value `value` starts, from the first line's start.
constexpr std::size_t placeOf(std::size_t value) {
  return value / kUsualFieldsPerLine * kLineSize + value % kUsualFieldsPerLine * kUsualFieldWidth;
}

// The fields of values first … first + count - 1 of `values`, one by one at
// their places in the lines at `text`, for a vector step that declined them.
inline void placeFieldsOneByOne(const float *values, std::size_t first, std::size_t count,
                                char *text) {
  for (std::size_t value = first; value < first + count; ++value)
    writeUsualExponentFields({values + value, 1}, text + placeOf(value));
}

// The line ends of the first `lines` lines at `text`.
inline void endLines(std::size_t lines, char *text) {
  for (std::size_t line = 1; line <= lines; ++line)
    text[line * kLineSize - 1] = '\n';
}

// The decimal exponent E of the smallest value with the biased float
// exponent b, 10^(E-1) ≤ 2^(b-127) < 10^E: floor((b - 127) × log10 2) + 1,
// the product as (k × 1233) >> 12, exact for every |k| < 128 (checked below
// against the wider (k × 78913) >> 18), in 16-bit lanes.
inline constexpr int kLog10Of2In4096ths = 1233;
constexpr int octaveDecimalExponent(int biased) {
  return ((biased - 127) * kLog10Of2In4096ths >> 12) + 1;
}
static_assert([] {
  for (int b = 1; b <= 254; ++b)
    if (octaveDecimalExponent(b) != ((b - 127) * 78913 >> 18) + 1)
      return false;
  return true;
}());

// 10^(4 - E) for every normal biased exponent: it scales the octave's values
// to [1000, 20000); values from 10^E on get a further tenth.
inline constexpr auto kOctaveScales = [] {
  std::array<double, 256> scales{};
  for (int b = 1; b <= 254; ++b)
    scales[static_cast<std::size_t>(b)] =
        kDoublePowers[4 - octaveDecimalExponent(b) - kMinDoublePower];
  return scales;
}();

// The fixed point of the scaled value (below 2^15) with 28 bits after the
// point, as adding 2^24 leaves it in the low bits of a double, and how close
// to a midpoint (in units of 2^-28) a value may lie before the exact
// conversion must decide: the scaled value is off by a few units in the last
// place of a double (under 2^-36) and the fixed point by half a unit more.
inline constexpr double kFixedPointOffset = 0x1p24;
inline constexpr std::int64_t kFixedPointMask = (std::int64_t{1} << 52) - 1;
inline constexpr int kFractionBits = 28;
inline constexpr std::int32_t kFractionMask = (std::int32_t{1} << kFractionBits) - 1;
inline constexpr std::int32_t kMidpointMarginIn2ToMinus28 = 256;

} // namespace zk::exponent_lines
