#include "kernels/avx2/avx2_kernels.h"

#include "format/number_fields.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <cstdint>

// Four lines (twenty values) at a time, four values a step in 16-byte
// registers; the lines after the last whole block, and any value a step
// declines, field by field.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {

using namespace kernel_shared;

namespace {

// Four e10.4 fields, of values[i] at fields[i]; false (nothing written) when
// one of the values is zero, subnormal or not finite, or lies near a rounding
// midpoint of its fourth digit: those take the field-by-field path.
bool placeFourFields(const float *values, char *const (&fields)[4]) {
  const __m128 x = _mm_loadu_ps(values);
  const __m128i bits = _mm_castps_si128(x);
  const __m128i biased = _mm_srli_epi32(_mm_slli_epi32(bits, 1), 24);
  const __m128i unusual = _mm_or_si128(_mm_cmpeq_epi32(biased, _mm_setzero_si128()),
                                       _mm_cmpeq_epi32(biased, _mm_set1_epi32(255)));
  if (_mm_movemask_epi8(unusual) != 0)
    return false;

  // Each magnitude times its octave's scale, in doubles: exact enough that
  // only values near a midpoint can round otherwise than the exact value.
  const auto scaleOf = [](int biasedExponent) {
    return &kOctaveScales[static_cast<std::size_t>(biasedExponent)];
  };
  const __m128d scales01 = _mm_loadh_pd(_mm_load_sd(scaleOf(_mm_extract_epi16(biased, 0))),
                                        scaleOf(_mm_extract_epi16(biased, 2)));
  const __m128d scales23 = _mm_loadh_pd(_mm_load_sd(scaleOf(_mm_extract_epi16(biased, 4))),
                                        scaleOf(_mm_extract_epi16(biased, 6)));
  const __m128 magnitudes = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  const __m128d lower01 = _mm_mul_pd(_mm_cvtps_pd(magnitudes), scales01);
  const __m128d lower23 = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(magnitudes, magnitudes)), scales23);
  // From 10^4 on the value is in the octave's second decade: times 0.1,
  // chosen by a mask (1.0 with the bits that turn it into 0.1 flipped).
  const __m128d tenThousand = _mm_set1_pd(10000.0);
  const __m128d next01 = _mm_cmpge_pd(lower01, tenThousand);
  const __m128d next23 = _mm_cmpge_pd(lower23, tenThousand);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d toTenth = _mm_xor_pd(one, _mm_set1_pd(0.1));
  const __m128d scaled01 = _mm_mul_pd(lower01, _mm_xor_pd(one, _mm_and_pd(next01, toTenth)));
  const __m128d scaled23 = _mm_mul_pd(lower23, _mm_xor_pd(one, _mm_and_pd(next23, toTenth)));

  // Rounded to the nearest integer in fixed point: plus one half, then the
  // integer above the point and the fraction below it.
  const __m128d offset = _mm_set1_pd(kFixedPointOffset);
  const __m128i fixedMask = _mm_set1_epi64x(kFixedPointMask);
  const __m128i half = _mm_set1_epi64x(std::int64_t{1} << (kFractionBits - 1));
  const __m128i fixed01 =
      _mm_add_epi64(_mm_and_si128(_mm_castpd_si128(_mm_add_pd(scaled01, offset)), fixedMask), half);
  const __m128i fixed23 =
      _mm_add_epi64(_mm_and_si128(_mm_castpd_si128(_mm_add_pd(scaled23, offset)), fixedMask), half);
  // The low halves of the four 64-bit lanes, side by side.
  const auto lowHalves = [](__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  // A fraction (after the half) near 0 or, wrapping, near 1 lies near a midpoint.
  const __m128i fractionMask = _mm_set1_epi32(kFractionMask);
  const __m128i margin = _mm_set1_epi32(kMidpointMarginIn2ToMinus28);
  const __m128i shifted =
      _mm_and_si128(_mm_add_epi32(_mm_and_si128(lowHalves(fixed01, fixed23), fractionMask), margin),
                    fractionMask);
  const __m128i decided = _mm_cmpgt_epi32(shifted, _mm_add_epi32(margin, margin));
  if (_mm_movemask_ps(_mm_castsi128_ps(decided)) != 0xF)
    return false;
  __m128i digits = lowHalves(_mm_srli_epi64(fixed01, kFractionBits),
                             _mm_srli_epi64(fixed23, kFractionBits)); // 1000 … 10000

  // The exponent: the octave's, one more in its second decade, one more
  // where rounding carried (9.9995 → 0.1000E+02).
  const __m128i nextDecade = lowHalves(_mm_castpd_si128(next01), _mm_castpd_si128(next23));
  const __m128i carried = _mm_cmpeq_epi32(digits, _mm_set1_epi32(10000));
  digits = _mm_add_epi32(digits, _mm_and_si128(carried, _mm_set1_epi32(1000 - 10000)));
  const __m128i octave =
      _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(biased, _mm_set1_epi32(127)),
                                                  _mm_set1_epi32(kLog10Of2In4096ths)),
                                   12),
                    _mm_set1_epi32(1));
  const __m128i exponent = _mm_sub_epi32(_mm_sub_epi32(octave, nextDecade), carried);

  // Two digits a 16-bit lane: x / 100 = (x × 5243) >> 19 below 43699 and
  // x / 10 = (x × 6592) >> 16 below 100, from the high half of the product.
  const auto tensAndOnes = [](__m128i pairs) { // each 16-bit lane below 100
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6592));
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    return _mm_or_si128(tens, _mm_slli_epi16(ones, 8)); // tens first in memory
  };
  const __m128i high = _mm_srli_epi16(_mm_mulhi_epu16(digits, _mm_set1_epi16(5243)), 3);
  const __m128i low = _mm_sub_epi16(digits, _mm_mullo_epi16(high, _mm_set1_epi16(100)));
  const __m128i digitText =
      _mm_add_epi8(tensAndOnes(_mm_or_si128(high, _mm_slli_epi32(low, 16))), _mm_set1_epi8('0'));
  // "E+dd" or "E-dd": the magnitude's two digits in the upper 16 bits.
  const __m128i negative = _mm_srai_epi32(exponent, 31);
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(exponent, negative), negative);
  const __m128i exponentText =
      _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(0x30302B45),                       // "E+00"
                                  _mm_and_si128(negative, _mm_set1_epi32(0x0200))), // '+' → '-'
                    _mm_slli_epi32(tensAndOnes(magnitude), 16));

  // Per field: "0." or "-.", then the digits and the exponent, eight bytes.
  const __m128i first = _mm_unpacklo_epi32(digitText, exponentText);
  const __m128i second = _mm_unpackhi_epi32(digitText, exponentText);
  // (_mm_storel_epi64 stores unaligned; _mm_storeh_pd would need a double's alignment.)
  const auto store = [](char *field, __m128i bytes) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(field + 2), bytes);
  };
  store(fields[0], first);
  store(fields[1], _mm_srli_si128(first, 8));
  store(fields[2], second);
  store(fields[3], _mm_srli_si128(second, 8));
  const int signs = _mm_movemask_ps(x);
  for (int i = 0; i < 4; ++i) {
    fields[i][0] = (signs >> i & 1) != 0 ? '-' : '0';
    fields[i][1] = '.';
  }
  return true;
}

constexpr std::size_t kBlockLines = 4;
constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine; // five steps of four

// Four whole lines: values in steps of four, each value at its place in its line.
void placeFourLines(const float *values, char *text) {
  // Unrolled, so that every place is a constant offset.
#pragma GCC unroll 5
  for (std::size_t step = 0; step < kBlockValues; step += 4) {
    char *const fields[4] = {text + placeOf(step), text + placeOf(step + 1),
                             text + placeOf(step + 2), text + placeOf(step + 3)};
    if (!placeFourFields(values + step, fields))
      for (std::size_t i = 0; i < 4; ++i)
        writeUsualExponentFields({values + step + i, 1}, fields[i]);
  }
  for (std::size_t line = 1; line <= kBlockLines; ++line)
    text[line * kLineSize - 1] = '\n';
}

} // namespace

void writeExponentLines(std::span<const float> values, char *text) {
  std::size_t first = 0;
  for (; first + kBlockValues <= values.size(); first += kBlockValues) {
    placeFourLines(values.data() + first, text);
    text += kBlockLines * kLineSize;
  }
  portable::writeExponentLines(values.subspan(first), text);
}

} // namespace zk::avx2
ZK_END_TARGET
