#include "kernels/avx512/usual_line.h"

#include "kernels/avx512/halves.h"
#include "kernels/avx512/rounding_lanes.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>
#include <cstdint>

// A line alone: the AVX-512 kernel checks its columns in two 64-byte pieces
// (columns 0-63 and 11-74), gathers each amplitude's digits and signs into a
// 64-bit lane by one byte permutation, and turns them into integers with two
// multiply-adds. It rounds the seven fields in lanes (rounding_lanes.h); a
// line whose fields the lanes do not decide goes to the portable kernel,
// which decides it as ever.
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

using namespace kernel_shared;

namespace {

constexpr std::size_t kTailStart = kLineWidth - 64;

// Lane 1 + k holds amplitude k's bytes "ddddxxls": the mantissa's four
// digits, the exponent's two, the lead and the exponent's sign; lanes 0 and 7
// stay zero. Indices below 64 pick from the head, from 64 on from the tail.
constexpr auto kFieldBytes = [] {
  std::array<unsigned char, 64> index{};
  for (std::size_t k = 0; k < kAmplitudes; ++k) {
    const std::size_t f = kFirstAmplitudeStart + kAmplitudeStride * k;
    const std::size_t columns[8] = {f + 2, f + 3, f + 4, f + 5, f + 8, f + 9, f, f + 7};
    for (std::size_t i = 0; i < 8; ++i)
      index[8 * (k + 1) + i] =
          static_cast<unsigned char>(columns[i] < 64 ? columns[i] : 64 + columns[i] - kTailStart);
  }
  return index;
}();
constexpr std::uint64_t kAmplitudeLanes = 0x00FFFFFFFFFFFF00u;
constexpr std::uint64_t kDigitBytes = 0x003F3F3F3F3F3F00u;

__mmask64 outsideRanges(__m512i bytes, std::size_t start) {
  const __m512i low = _mm512_loadu_si512(kRanges.low.data() + start);
  const __m512i span = _mm512_loadu_si512(kRanges.span.data() + start);
  const __m512i odd = _mm512_loadu_si512(kRanges.odd.data() + start);
  const __m512i pair = _mm512_loadu_si512(kRanges.pair.data() + start);
  const __m512i offset = _mm512_sub_epi8(bytes, low);
  // (offset >> 1) & pair in 16-bit lanes: pair keeps only each byte's bit 0.
  const __m512i ends = _mm512_xor_si512(_mm512_and_si512(offset, odd),
                                        _mm512_and_si512(_mm512_srli_epi16(offset, 1), pair));
  return _mm512_cmpgt_epu8_mask(offset, span) |
         _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) | _mm512_test_epi8_mask(ends, ends);
}

} // namespace

bool readUsualLine(std::string_view line, float &time, float *amplitudes) {
  if (line.size() < kLineWidth)
    return false;
  const auto *columns = reinterpret_cast<const unsigned char *>(line.data());
  const __m512i head = _mm512_loadu_si512(columns);
  const __m512i tail = _mm512_loadu_si512(columns + kTailStart);
  ShortDecimal timeNumber;
  if ((outsideRanges(head, 0) | outsideRanges(tail, kTailStart)) != 0 ||
      !scanTime(columns + kTimeStart, timeNumber))
    return false;
  const __m512i fields = _mm512_maskz_permutex2var_epi8(
      kAmplitudeLanes, head, _mm512_loadu_si512(kFieldBytes.data()), tail);
  const __m512i digits = _mm512_mask_sub_epi8(fields, kDigitBytes, fields, _mm512_set1_epi8('0'));
  // Two-digit numbers, then the mantissa and the exponent's magnitude in the
  // low and high half of each lane.
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi64(0x0000010A010A010A));
  const __m512i numbers = _mm512_madd_epi16(pairs, _mm512_set1_epi64(0x0000000100010064));
  const __m512i minus = _mm512_set1_epi64('-');
  const __mmask8 negative =
      _mm512_cmpeq_epi64_mask(
          _mm512_and_si512(_mm512_srli_epi64(fields, 48), _mm512_set1_epi64(0xFF)), minus) |
      static_cast<__mmask8>(timeNumber.negative);
  const __mmask8 negativeExponent = _mm512_cmpeq_epi64_mask(_mm512_srli_epi64(fields, 56), minus);
  const __m512i mantissa = _mm512_mask_set1_epi64(
      _mm512_and_si512(numbers, _mm512_set1_epi64(0xFFFFFFFF)), 1, timeNumber.mantissa);
  const __m512i magnitude = _mm512_srli_epi64(numbers, 32);
  // The time's lane, and the empty last one, have exponent 0: power -4 as the time's.
  const __m512i power = _mm512_sub_epi64(
      _mm512_mask_sub_epi64(magnitude, negativeExponent, _mm512_setzero_si512(), magnitude),
      _mm512_set1_epi64(kDecimals));
  // The rounding in floats takes sixteen 32-bit lanes, of which these are the first eight.
  __m512 wideMagnitudes;
  __m256 magnitudes;
  if (roundInFloats(_mm512_zextsi256_si512(_mm512_cvtepi64_epi32(mantissa)),
                    _mm512_zextsi256_si512(_mm512_cvtepi64_epi32(power)), wideMagnitudes))
    magnitudes = lowHalf(wideMagnitudes);
  else if (!roundInDoubles(mantissa, power, magnitudes))
    return portable::readUsualLine(line, time, amplitudes);
  const __m256i signs = _mm512_cvtepi64_epi32(_mm512_maskz_set1_epi64(negative, kFloatSignBit));
  const __m256 values = _mm256_or_ps(magnitudes, _mm256_castsi256_ps(signs));
  time = _mm256_cvtss_f32(values);
  const __m256 shifted =
      _mm256_permutevar8x32_ps(values, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0));
  _mm512_mask_storeu_ps(amplitudes, 0x3F, _mm512_castps256_ps512(shifted));
  return true;
}

} // namespace zk::avx512
ZK_END_TARGET
