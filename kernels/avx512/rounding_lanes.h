// The short conversion's rounding of a line's fields in lanes, which the
// AVX-512 kernel's lone lines and pairs of lines share: where every power of
// ten is a float, by the same float operations; otherwise in doubles, the
// mantissa times the double nearest 10^power, taken when no float midpoint
// lies within the product's error and the value is a normal float, and then
// it is the float nearest the exact value. Zero mantissas give a signed zero
// at any power.
#pragma once

#include "format/powers_of_ten.h"
#include "format/short_decimal.h"
#include "kernels/avx2/lane_words.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <cstdint>

ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

namespace lanes = short_decimal_detail;

inline constexpr std::int64_t kMinPowerIndex = lanes::kMinPower - kMinDoublePower;
inline constexpr std::int64_t kMaxPowerIndex = lanes::kMaxPower - kMinDoublePower;
inline constexpr std::int64_t kMidpointLow =
    static_cast<std::int64_t>(lanes::kFloatMidpoint - lanes::kMidpointMarginInDoubleUlps);
inline constexpr std::int64_t kMidpointSpan = 2 * lanes::kMidpointMarginInDoubleUlps;
inline constexpr std::int64_t kDoubleOfInteger =
    0x4330000000000000; // 2^52: its low bits hold an integer
inline constexpr std::int64_t kFloatSignBit = std::int64_t{1} << 31;

// The lanes' magnitudes as the portable path's float operations give them,
// when every lane's power of ten is a float (or its mantissa zero): the
// mantissa (below 2^24, a float) times or divided by it, one correctly
// rounded operation on exact operands.
inline bool roundInFloats(__m512i mantissa, __m512i power, __m512 &magnitudes) {
  const __m512i distance = _mm512_abs_epi32(power);
  const __mmask16 exact =
      _mm512_cmplt_epi32_mask(distance, _mm512_set1_epi32(avx2::kLaneWords.exactPowerLimit)) |
      _mm512_cmpeq_epi32_mask(mantissa, _mm512_setzero_si512());
  if (exact != 0xFFFF)
    return false;
  // A zero mantissa beyond the table picks one of its entries (never zero).
  const __m512 powers =
      _mm512_permutexvar_ps(distance, _mm512_loadu_ps(kernel_shared::kPaddedFloatPowers.data()));
  const __m512 floats = _mm512_cvtepi32_ps(mantissa);
  magnitudes =
      _mm512_mask_div_ps(_mm512_mul_ps(floats, powers),
                         _mm512_cmplt_epi32_mask(power, _mm512_setzero_si512()), floats, powers);
  return true;
}

// The lanes' magnitudes by the short conversion's double path: true when
// every lane is decided.
inline bool roundInDoubles(__m512i mantissa, __m512i power, __m256 &magnitudes) {
  const __m512i index = _mm512_sub_epi64(power, _mm512_set1_epi64(kMinDoublePower));
  const __m512i clamped =
      _mm512_min_epi64(_mm512_max_epi64(index, _mm512_set1_epi64(kMinPowerIndex)),
                       _mm512_set1_epi64(kMaxPowerIndex));
  const __m512d exactMantissa = _mm512_sub_pd(
      _mm512_castsi512_pd(_mm512_or_si512(mantissa, _mm512_set1_epi64(kDoubleOfInteger))),
      _mm512_castsi512_pd(_mm512_set1_epi64(kDoubleOfInteger)));
  const __m512d wide =
      _mm512_mul_pd(exactMantissa,
                    _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, clamped, kDoublePowers, 8));
  const __m512i below = _mm512_sub_epi64(
      _mm512_and_si512(_mm512_castpd_si512(wide),
                       _mm512_set1_epi64(static_cast<std::int64_t>(lanes::kBelowFloatPrecision))),
      _mm512_set1_epi64(kMidpointLow));
  const __mmask8 near = _mm512_cmple_epu64_mask(below, _mm512_set1_epi64(kMidpointSpan));
  const __mmask8 normal = _mm512_cmp_pd_mask(wide, _mm512_set1_pd(lanes::kMinNormal), _CMP_GE_OQ) &
                          _mm512_cmp_pd_mask(wide, _mm512_set1_pd(lanes::kMax), _CMP_LE_OQ);
  const __mmask8 inRange = _mm512_cmpeq_epi64_mask(index, clamped);
  const __mmask8 zero = _mm512_cmpeq_epi64_mask(mantissa, _mm512_setzero_si512());
  if (static_cast<__mmask8>(zero | (inRange & normal & ~near)) != 0xFF)
    return false;
  magnitudes = _mm512_maskz_cvtpd_ps(0xFF, wide);
  return true;
}

} // namespace zk::avx512
ZK_END_TARGET
