#include "kernels/portable/portable_kernels.h"

#include "kernels/portable/lane_constants.h"

#include "format/number_fields.h"
#include "format/usual_exponent_lines.h"
#include "kernels/shared.h"

#include <algorithm>
#include <array>
#include <bit>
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

// "E+dd" or "E-dd" for a decimal exponent of two digits, as a little-endian word.
constexpr std::uint64_t exponentText(int exponent) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  return std::uint64_t{'E'} | static_cast<std::uint64_t>(exponent < 0 ? '-' : '+') << 8 |
         static_cast<std::uint64_t>('0' + magnitude / 10) << 16 |
         static_cast<std::uint64_t>('0' + magnitude % 10) << 24;
}

// For every normal biased exponent, the text of its octave's decimal exponent
// and, in the upper four bytes, of the next one: a table read in the general
// registers costs a vector step less than the exponent's arithmetic and digits.
constexpr auto kOctaveExponentTexts = [] {
  std::array<std::uint64_t, 256> texts{};
  for (int b = 1; b <= 254; ++b) {
    const int exponent = octaveDecimalExponent(b);
    texts[static_cast<std::size_t>(b)] = exponentText(exponent) | exponentText(exponent + 1) << 32;
  }
  return texts;
}();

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
  const auto octaveOf = [&](std::size_t i) {
    std::uint32_t word;
    std::memcpy(&word, values + step + i, sizeof word);
    return word << 1 >> 24;
  };
  const auto scaleOf = [&](std::size_t i) { return kOctaveScales[octaveOf(i)]; };
  const auto exponentTextsOf = [&](std::size_t i) { return kOctaveExponentTexts[octaveOf(i)]; };
  const Doubles scales01 = {scaleOf(0), scaleOf(1)};
  const Doubles scales23 = {scaleOf(2), scaleOf(3)};
  // Widened as the lower halves of vectors of four, the upper pair moved down
  // first: GCC 12 converts a vector of two floats one value at a time, and
  // the upper half of a vector of four through the stack.
  const Floats magnitudes = reinterpret_cast<Floats>(bits & 0x7FFFFFFF);
  const FourDoubles wide01 = __builtin_convertvector(magnitudes, FourDoubles);
  const FourDoubles wide23 = __builtin_convertvector(
      __builtin_shufflevector(magnitudes, magnitudes, 2, 3, 2, 3), FourDoubles);
  const Doubles lower01 = __builtin_shufflevector(wide01, wide01, 0, 1) * scales01;
  const Doubles lower23 = __builtin_shufflevector(wide23, wide23, 0, 1) * scales23;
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

  // The exponent: the octave's, one more in its second decade or where
  // rounding carried (9.9995 → 0.1000E+02; a carry leaves the first decade
  // only); the masks are -1 where true.
  const Words nextDecade = lowHalves(next01, next23);
  const Words carried = digits == 10000;
  digits -= carried & (10000 - 1000);
  const Words bumped = nextDecade | carried;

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
  const DoubleWords texts01 = {exponentTextsOf(0), exponentTextsOf(1)};
  const DoubleWords texts23 = {exponentTextsOf(2), exponentTextsOf(3)};
  const Words octaveText = lowHalves(texts01, texts23);
  const Words exponentText = octaveText ^ ((octaveText ^ highHalves(texts01, texts23)) & bumped);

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

// Four whole lines: values in steps of four, each value at its place in its
// line. Not the shared block loop: its steps are unrolled here, so that every
// place and line test of a step is a constant, while unrolling the wider
// targets' steps there makes their kernels twice as large.
void placeFourLines(const float *values, char *text) {
#pragma GCC unroll 5
  for (std::size_t step = 0; step < kBlockValues; step += 4)
    if (!placeFourFields(values, step, text))
      placeFieldsOneByOne(values, step, 4, text);
  endLines(kBlockLines, text);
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
