#include "kernels/avx2/avx2_kernels.h"

#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Each run eight samples at a time: every lane keeps the first smallest and
// the first largest finite sample it sees and where, with the same ordered
// comparisons as the portable kernel (a NaN fails them all, a signed zero
// equals the other), and the lanes are then reduced to the run's extreme of
// the smallest index among the lanes that hold it: the run's first.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {
namespace {

constexpr int kLanes = 8;
constexpr std::int32_t kNoIndex = std::numeric_limits<std::int32_t>::max();

// The smallest (or the largest) of the eight lanes, in every lane; a zero
// may stand for one of the other sign, which compares equal.
template <bool kSmallest> __m256 pick(__m256 a, __m256 b) {
  if constexpr (kSmallest)
    return _mm256_min_ps(a, b);
  else
    return _mm256_max_ps(a, b);
}

template <bool kSmallest> __m256 extremeLane(__m256 x) {
  x = pick<kSmallest>(x, _mm256_permute2f128_ps(x, x, 1));
  x = pick<kSmallest>(x, _mm256_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
  return pick<kSmallest>(x, _mm256_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)));
}

std::int32_t smallestIndex(__m256i index) {
  index = _mm256_min_epi32(index, _mm256_permute2x128_si256(index, index, 1));
  index = _mm256_min_epi32(index, _mm256_shuffle_epi32(index, _MM_SHUFFLE(1, 0, 3, 2)));
  index = _mm256_min_epi32(index, _mm256_shuffle_epi32(index, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm256_cvtsi256_si32(index);
}

// The smallest index of the lanes whose value equals `extreme`'s; kNoIndex
// when none saw a finite sample.
std::int32_t firstIndexOf(__m256 values, __m256 extreme, __m256i index) {
  const __m256 equal = _mm256_cmp_ps(values, extreme, _CMP_EQ_OQ);
  return smallestIndex(
      _mm256_blendv_epi8(_mm256_set1_epi32(kNoIndex), index, _mm256_castps_si256(equal)));
}

ColumnExtremes extremesOf(const float *samples, std::int32_t count, std::int32_t firstIndex) {
  const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 low = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  __m256 high = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  __m256i lowIndex = _mm256_set1_epi32(kNoIndex);
  __m256i highIndex = _mm256_set1_epi32(kNoIndex);
  __m256 gaps = _mm256_setzero_ps();
  for (std::int32_t i = 0; i < count; i += kLanes) {
    const __m256i index = _mm256_add_epi32(lanes, _mm256_set1_epi32(i));
    const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), index);
    const __m256 x = _mm256_maskload_ps(samples + i, inRun);
    // Also false for NaN, which fails every comparison.
    const __m256 finite =
        _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(x, magnitude), largest, _CMP_LE_OQ),
                      _mm256_castsi256_ps(inRun));
    gaps = _mm256_or_ps(gaps, _mm256_andnot_ps(finite, _mm256_castsi256_ps(inRun)));
    const __m256 lower = _mm256_and_ps(_mm256_cmp_ps(x, low, _CMP_LT_OQ), finite);
    const __m256 higher = _mm256_and_ps(_mm256_cmp_ps(x, high, _CMP_GT_OQ), finite);
    low = _mm256_blendv_ps(low, x, lower);
    high = _mm256_blendv_ps(high, x, higher);
    lowIndex = _mm256_blendv_epi8(lowIndex, index, _mm256_castps_si256(lower));
    highIndex = _mm256_blendv_epi8(highIndex, index, _mm256_castps_si256(higher));
  }
  ColumnExtremes column;
  column.gap = _mm256_movemask_ps(gaps) != 0;
  const std::int32_t lowAt = firstIndexOf(low, extremeLane<true>(low), lowIndex);
  if (lowAt == kNoIndex)
    return column;
  const std::int32_t highAt = firstIndexOf(high, extremeLane<false>(high), highIndex);
  column.low = samples[lowAt];
  column.high = samples[highAt];
  column.lowIndex = firstIndex + lowAt;
  column.highIndex = firstIndex + highAt;
  return column;
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateWith(samples, columns, extremesOf);
}

} // namespace zk::avx2
ZK_END_TARGET
