#include "kernels/avx2/avx2_kernels.h"

#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Eight columns at a time, one lane a column: eight samples of each run
// loaded from its own start and transposed, so that each register holds
// one step of every run, and the portable kernel's comparisons run in all
// lanes at once rather than a run's lanes being reduced to one (and where
// this processor's gathers would be slower than the loads and shuffles).
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {
namespace {

constexpr std::int32_t kLanes = 8;

// Rows become columns: rows[i] lane r becomes rows[r] lane i.
void transpose(__m256 (&rows)[kLanes]) {
  __m256 t[kLanes];
  for (std::size_t r = 0; r < kLanes; r += 2) {
    t[r] = _mm256_unpacklo_ps(rows[r], rows[r + 1]);
    t[r + 1] = _mm256_unpackhi_ps(rows[r], rows[r + 1]);
  }
  // Each 128-bit half of s[4h + e] holds element e of that half's four
  // elements of rows 4h … 4h + 3.
  __m256 s[kLanes];
  for (std::size_t h = 0; h < kLanes; h += 4) {
    s[h] = _mm256_shuffle_ps(t[h], t[h + 2], 0x44);
    s[h + 1] = _mm256_shuffle_ps(t[h], t[h + 2], 0xEE);
    s[h + 2] = _mm256_shuffle_ps(t[h + 1], t[h + 3], 0x44);
    s[h + 3] = _mm256_shuffle_ps(t[h + 1], t[h + 3], 0xEE);
  }
  for (std::size_t e = 0; e < 4; ++e) {
    rows[e] = _mm256_permute2f128_ps(s[e], s[4 + e], 0x20);
    rows[4 + e] = _mm256_permute2f128_ps(s[e], s[4 + e], 0x31);
  }
}

void extremesOf(const float *samples, const kernel_shared::ColumnGroup<kLanes> &group,
                kernel_shared::GroupExtremes<kLanes> &found) {
  const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
  const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 low = infinity;
  __m256 high = _mm256_sub_ps(_mm256_setzero_ps(), infinity);
  __m256i lowAt = _mm256_set1_epi32(-1);
  __m256i highAt = lowAt;
  __m256i sizes = _mm256_setzero_si256(); // the largest magnitude's bits, NaN beyond infinity
  __m256i offset = lowAt;
  __m256 steps[kLanes];
  for (std::int32_t block = 0; block < group.longest; block += kLanes) {
    // Each run's samples from `block` on, its last one again past its end:
    // never strictly beyond the extremes that hold it, nor a new gap.
    for (std::size_t c = 0; c < kLanes; ++c) {
      const std::int32_t left = std::clamp(group.lasts[c] + 1 - block, 0, kLanes);
      const float *run = samples + group.starts[c];
      const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
      steps[c] =
          _mm256_blendv_ps(_mm256_set1_ps(run[group.lasts[c]]),
                           _mm256_maskload_ps(run + block, inRun), _mm256_castsi256_ps(inRun));
    }
    transpose(steps);
    const std::int32_t stepCount = std::min(kLanes, group.longest - block);
    for (std::int32_t s = 0; s < stepCount; ++s) {
      const __m256 x = steps[static_cast<std::size_t>(s)];
      offset = _mm256_add_epi32(offset, _mm256_set1_epi32(1));
      const __m256i size = _mm256_and_si256(_mm256_castps_si256(x), magnitude);
      sizes = _mm256_max_epi32(sizes, size);
      // Also false for NaN, which fails every comparison. A sample that is
      // not finite takes part as an infinity, never strictly beyond; the
      // chain of extremes is the minimum and the maximum alone.
      const __m256 finite = _mm256_cmp_ps(_mm256_castsi256_ps(size), largest, _CMP_LE_OQ);
      const __m256 forLow = _mm256_blendv_ps(infinity, x, finite);
      const __m256 forHigh =
          _mm256_blendv_ps(_mm256_sub_ps(_mm256_setzero_ps(), infinity), x, finite);
      const __m256 lower = _mm256_cmp_ps(forLow, low, _CMP_LT_OQ);
      const __m256 higher = _mm256_cmp_ps(forHigh, high, _CMP_GT_OQ);
      low = _mm256_min_ps(forLow, low);
      high = _mm256_max_ps(forHigh, high);
      lowAt = _mm256_blendv_epi8(lowAt, offset, _mm256_castps_si256(lower));
      highAt = _mm256_blendv_epi8(highAt, offset, _mm256_castps_si256(higher));
    }
  }
  _mm256_store_ps(found.low.data(), low);
  _mm256_store_ps(found.high.data(), high);
  _mm256_store_si256(reinterpret_cast<__m256i *>(found.lowAt.data()), lowAt);
  _mm256_store_si256(reinterpret_cast<__m256i *>(found.highAt.data()), highAt);
  found.gaps = static_cast<std::uint32_t>(_mm256_movemask_ps(
      _mm256_castsi256_ps(_mm256_cmpgt_epi32(sizes, _mm256_castps_si256(largest)))));
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateInGroups<kLanes>(samples, columns, extremesOf);
}

} // namespace zk::avx2
ZK_END_TARGET
