#include "kernels/avx512/avx512_kernels.h"

#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// A run 32 samples at a time (the section's runs are 23 samples or fewer
// below the capacity of 16500 samples, 46 at it), in two registers: the
// smallest and the largest finite sample first, then the first sample equal
// to each. Since the portable kernel keeps a sample only when it is strictly
// beyond the extreme so far, its extreme is the first sample that equals the
// extreme (a zero equals one of the other sign, which is why the value is
// then read from the sample itself); the pieces of a longer run are joined
// the same way, an earlier piece keeping an equal extreme.
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {
namespace {

constexpr std::int32_t kLanes = 16;

struct Lanes {
  __m512 x;
  __mmask16 inRun;
  __mmask16 finite;
};

// The register of the run's samples from `at` on.
Lanes loadLanes(const float *samples, std::int32_t at, std::int32_t count) {
  const std::int32_t from = std::min(at, count);
  const auto inRun = static_cast<__mmask16>(
      _bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(count - from, kLanes))));
  const __m512 x = _mm512_maskz_loadu_ps(inRun, samples + from);
  const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
  // Also false for NaN, which fails every comparison.
  const __mmask16 finite = _mm512_mask_cmp_ps_mask(
      inRun, _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(x), magnitude)),
      _mm512_set1_ps(std::numeric_limits<float>::max()), _CMP_LE_OQ);
  return {x, inRun, finite};
}

// Bits of the two registers' samples equal to `extreme`, the first lowest.
std::uint32_t equalBits(const Lanes &a, const Lanes &b, float extreme) {
  const __m512 e = _mm512_set1_ps(extreme);
  return _mm512_mask_cmp_ps_mask(a.inRun, a.x, e, _CMP_EQ_OQ) |
         std::uint32_t{_mm512_mask_cmp_ps_mask(b.inRun, b.x, e, _CMP_EQ_OQ)} << kLanes;
}

// Samples [0, count) with count ≤ 32, their indices from `firstIndex`.
ColumnExtremes pieceExtremes(const float *samples, std::int32_t count, std::int32_t firstIndex) {
  const Lanes a = loadLanes(samples, 0, count);
  const Lanes b = loadLanes(samples, kLanes, count);
  ColumnExtremes column;
  column.gap = (a.inRun & ~a.finite) != 0 || (b.inRun & ~b.finite) != 0;
  if ((a.finite | b.finite) == 0)
    return column;
  const __m512 infinity = _mm512_set1_ps(std::numeric_limits<float>::infinity());
  const __m512 low = _mm512_min_ps(_mm512_mask_mov_ps(infinity, a.finite, a.x),
                                   _mm512_mask_mov_ps(infinity, b.finite, b.x));
  const __m512 high = _mm512_max_ps(_mm512_mask_mov_ps(-infinity, a.finite, a.x),
                                    _mm512_mask_mov_ps(-infinity, b.finite, b.x));
  // Finite, so only a finite sample equals either.
  const std::int32_t lowAt = __builtin_ctz(equalBits(a, b, _mm512_reduce_min_ps(low)));
  const std::int32_t highAt = __builtin_ctz(equalBits(a, b, _mm512_reduce_max_ps(high)));
  column.low = samples[lowAt];
  column.high = samples[highAt];
  column.lowIndex = firstIndex + lowAt;
  column.highIndex = firstIndex + highAt;
  return column;
}

ColumnExtremes extremesOf(const float *samples, std::int32_t count, std::int32_t firstIndex) {
  constexpr std::int32_t kPiece = 2 * kLanes;
  ColumnExtremes column = pieceExtremes(samples, std::min(count, kPiece), firstIndex);
  for (std::int32_t at = kPiece; at < count; at += kPiece) {
    const ColumnExtremes piece =
        pieceExtremes(samples + at, std::min(count - at, kPiece), firstIndex + at);
    column.gap = column.gap || piece.gap;
    if (piece.lowIndex < 0)
      continue;
    if (column.lowIndex < 0 || piece.low < column.low) {
      column.low = piece.low;
      column.lowIndex = piece.lowIndex;
    }
    if (column.highIndex < 0 || piece.high > column.high) {
      column.high = piece.high;
      column.highIndex = piece.highIndex;
    }
  }
  return column;
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateWith(samples, columns, extremesOf);
}

} // namespace zk::avx512
ZK_END_TARGET
