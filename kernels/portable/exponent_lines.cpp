#include "kernels/portable/portable_kernels.h"

#include "kernels/portable/lane_constants.h"

#include "format/number_fields.h"
#include "format/usual_exponent_lines.h"
#include "kernels/shared.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// Four lines (twenty values) at a time, four values a step in 16-byte
// vectors of GCC's extensions, which the compiler lowers to SSE2 on x86-64
// and to NEON on aarch64; the lines after the last whole block, and any value
// a step declines, field by field.
namespace zk::portable {

using namespace kernel_shared;

namespace {

// Nonzero when any lane of `mask` is.
std::uint64_t anyLane(Words mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return halves[0] | halves[1];
}

// The low halves of the four 64-bit lanes, side by side.
Words lowHalves(DoubleWords a, DoubleWords b) {
  return __builtin_shufflevector(reinterpret_cast<Words>(a), reinterpret_cast<Words>(b), 0, 2, 4,
                                 6);
}

// The high halves of the four 64-bit lanes, side by side.
Words highHalves(DoubleWords a, DoubleWords b) {
  return __builtin_shufflevector(reinterpret_cast<Words>(a), reinterpret_cast<Words>(b), 1, 3, 5,
                                 7);
}

// Each 16-bit lane (below 100) as its two digits' values, the tens first in
// memory: x / 10 = (x × 103) >> 10 below 179, the product within 16 bits.
Words tensAndOnes(Words pairs) {
  const HalfWords x = reinterpret_cast<HalfWords>(pairs);
  const HalfWords tens = (x * 103) >> 10;
  return reinterpret_cast<Words>(tens | (x - tens * kLaneConstants.tens) << 8);
}

// The e10.4 fields of values step … step + 3 of a block's `values`, at their
// places in the block's lines at `text`; false (nothing written) when one of
// the values is zero, subnormal or not finite, or lies near a rounding
// midpoint of its fourth digit: those take the field-by-field path.
bool placeFourFields(const float *values, std::size_t step, char *text) {
  Words bits;
  std::memcpy(&bits, values + step, sizeof bits);
  const Words biased = bits << 1 >> 24;
  // Zero, subnormal or not finite (biased 0 or 255): declined with the
  // midpoints below, in one branch; their scales (0) keep the steps between
  // harmless.
  const Words special = biased - 1 > 253;

  // Each magnitude times its octave's scale, in doubles: exact enough that
  // only values near a midpoint can round otherwise than the exact value.
  // The table's indices from general registers, read from memory rather
  // than moved out of the vector, leave the vector units to the rest.
  const auto scaleOf = [&](std::size_t i) {
    std::uint32_t word;
    std::memcpy(&word, values + step + i, sizeof word);
    return kOctaveScales[word << 1 >> 24];
  };
  const Doubles scales01 = {scaleOf(0), scaleOf(1)};
  const Doubles scales23 = {scaleOf(2), scaleOf(3)};
  // Widened all four at once: GCC 12 converts a vector of two floats one
  // value at a time, four of them in two vector conversions.
  const FourDoubles wide =
      __builtin_convertvector(reinterpret_cast<Floats>(bits & 0x7FFFFFFF), FourDoubles);
  const Doubles lower01 = __builtin_shufflevector(wide, wide, 0, 1) * scales01;
  const Doubles lower23 = __builtin_shufflevector(wide, wide, 2, 3) * scales23;
  // From 10^4 on the value is in the octave's second decade: times 0.1,
  // chosen by a mask (1.0 with the bits that turn it into 0.1 flipped), so
  // that no branch depends on the value.
  const DoubleWords next01 = reinterpret_cast<DoubleWords>(lower01 >= kLaneConstants.nextDecade);
  const DoubleWords next23 = reinterpret_cast<DoubleWords>(lower23 >= kLaneConstants.nextDecade);
  const std::uint64_t one = std::bit_cast<std::uint64_t>(1.0);
  const std::uint64_t toTenth = one ^ std::bit_cast<std::uint64_t>(0.1);
  const Doubles scaled01 = lower01 * reinterpret_cast<Doubles>(one ^ (next01 & toTenth));
  const Doubles scaled23 = lower23 * reinterpret_cast<Doubles>(one ^ (next23 & toTenth));

  // Rounded to the nearest integer in fixed point: plus one half and 2^20,
  // which leaves the integer above the point in a lane's upper 32 bits (after
  // the exponent's bits) and the fraction below it in its lower 32 bits. The
  // sum's rounding to 2^-32 moves the fraction by far less than the margin
  // that keeps it from an integer (below).
  const DoubleWords fixed01 =
      reinterpret_cast<DoubleWords>(scaled01 + kLaneConstants.halfAboveFixedPoint);
  const DoubleWords fixed23 =
      reinterpret_cast<DoubleWords>(scaled23 + kLaneConstants.halfAboveFixedPoint);
  // A fraction (after the half) near 0 or, wrapping, near 1 lies near a
  // midpoint. Offset by 2^31 as well, so that the signed comparison (SSE2 has
  // no unsigned one) sees the wrapped range from the lowest value up.
  const SignedWords shifted =
      reinterpret_cast<SignedWords>(lowHalves(fixed01, fixed23) + kLaneConstants.midpointMargin);
  if (anyLane(special | reinterpret_cast<Words>(shifted < kLaneConstants.midpointSpanEnd)) != 0)
    return false;
  Words digits = highHalves(fixed01, fixed23) & 0xFFFF; // 1000 … 10000

  // The exponent: the octave's, one more in its second decade, one more
  // where rounding carried (9.9995 → 0.1000E+02); the masks are -1 where true.
  const SignedWords nextDecade = reinterpret_cast<SignedWords>(lowHalves(next01, next23));
  const SignedWords carried = reinterpret_cast<SignedWords>(digits == 10000);
  digits -= reinterpret_cast<Words>(carried) & (10000 - 1000);
  // (k × 1233) >> 12 for k = biased - 127 in the 16-bit halves of the lanes,
  // where the product is one multiplication (SSE2 has no 32-bit one): as
  // 1233 = 16 × 77 + 1 it is (77k + (k >> 4)) >> 8, within 16 bits, and a
  // lane's upper half (0 or -1, as k's sign) comes out as the result's sign.
  static_assert(kLog10Of2In4096ths == 16 * (kLog10Of2In4096ths / 16) + 1);
  const SignedHalfWords k = reinterpret_cast<SignedHalfWords>(biased - 127);
  const SignedHalfWords sum = reinterpret_cast<SignedHalfWords>(
      reinterpret_cast<HalfWords>(k) * kLaneConstants.log10Of2In256ths +
      reinterpret_cast<HalfWords>(k >> 4));
  const SignedWords octave = reinterpret_cast<SignedWords>(sum >> 8) + 1;
  const SignedWords exponent = octave - nextDecade - carried;

  // Two digits a 16-bit lane: the hundreds as the truncated float product by
  // 0.01f, exact for every integer up to 20000.
  const Words high = reinterpret_cast<Words>(__builtin_convertvector(
      __builtin_convertvector(reinterpret_cast<SignedWords>(digits), Floats) *
          kLaneConstants.hundredth,
      SignedWords));
  // In 16-bit lanes, where the product is one multiplication (SSE2 has no
  // 32-bit one); the upper halves stay 0.
  const Words low =
      reinterpret_cast<Words>(reinterpret_cast<HalfWords>(digits) -
                              reinterpret_cast<HalfWords>(high) * kLaneConstants.hundreds);
  const Words digitText = tensAndOnes(high | low << 16) + 0x30303030; // "dddd"
  // "E+dd" or "E-dd": the magnitude's two digits in the upper 16 bits.
  const SignedWords negative = exponent >> 31;
  const Words magnitude = reinterpret_cast<Words>((exponent ^ negative) - negative);
  const Words exponentText = 0x30302B45 +
                             (reinterpret_cast<Words>(negative) & 0x0200) + // '+' → '-'
                             (tensAndOnes(magnitude) << 16);

  // Per field "0." or "-." in the low half of a four-byte word, then the
  // digits and the exponent, eight bytes from the field's third on: where
  // the next field follows on the same line, its word rides along in a
  // sixteen-byte store, whose last four bytes that field's digits then
  // overwrite; a line's first field's word goes alone.
  const Words prefixes =
      0x2E30 - (reinterpret_cast<Words>(reinterpret_cast<SignedWords>(bits) >> 31) & 3);
  const Words pieces01 = __builtin_shufflevector(digitText, exponentText, 0, 4, 1, 5);
  const Words pieces23 = __builtin_shufflevector(digitText, exponentText, 2, 6, 3, 7);
  const Words runs[3] = {__builtin_shufflevector(pieces01, prefixes, 0, 1, 5, 5),
                         __builtin_shufflevector(pieces01, prefixes, 2, 3, 6, 6),
                         __builtin_shufflevector(pieces23, prefixes, 0, 1, 7, 7)};
  const DoubleWords pieces[2] = {reinterpret_cast<DoubleWords>(pieces01),
                                 reinterpret_cast<DoubleWords>(pieces23)};
  const auto lineGoesOn = [](std::size_t value) { return (value + 1) % kUsualFieldsPerLine != 0; };
  for (std::size_t i = 0; i < 4; ++i) {
    char *const field = text + placeOf(step + i);
    if (i == 0 || !lineGoesOn(step + i - 1)) {
      const std::uint32_t prefix = prefixes[i];
      std::memcpy(field, &prefix, sizeof prefix);
    }
    if (i < 3 && lineGoesOn(step + i)) {
      std::memcpy(field + 2, &runs[i], sizeof runs[i]);
    } else {
      const std::uint64_t piece = pieces[i / 2][i % 2];
      std::memcpy(field + 2, &piece, sizeof piece);
    }
  }
  return true;
}

constexpr std::size_t kBlockLines = 4;
constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine; // five steps of four

// Four whole lines: values in steps of four, each value at its place in its line.
void placeFourLines(const float *values, char *text) {
  // Unrolled, so that every place is a constant offset.
#pragma GCC unroll 5
  for (std::size_t step = 0; step < kBlockValues; step += 4)
    if (!placeFourFields(values, step, text))
      placeFieldsOneByOne(values, step, 4, text);
  for (std::size_t line = 1; line <= kBlockLines; ++line)
    text[line * kLineSize - 1] = '\n';
}

// Field by field, each line's end after its (up to five) fields.
void writeFieldByField(std::span<const float> values, char *text) {
  for (std::size_t first = 0; first < values.size(); first += kUsualFieldsPerLine) {
    const std::size_t count = std::min(kUsualFieldsPerLine, values.size() - first);
    writeUsualExponentFields(values.subspan(first, count), text);
    text += count * kUsualFieldWidth;
    *text++ = '\n';
  }
}

} // namespace

void writeExponentLines(std::span<const float> values, char *text) {
  std::size_t first = 0;
  for (; first + kBlockValues <= values.size(); first += kBlockValues) {
    placeFourLines(values.data() + first, text);
    text += kBlockLines * kLineSize;
  }
  writeFieldByField(values.subspan(first), text);
}

} // namespace zk::portable
