#include "kernels/avx2/avx2_kernels.h"

#include "kernels/portable/portable_kernels.h"
#include "kernels/target_region.h"

#include <array>
#include <cstddef>

// Eight rows at a time: their 48 floats in six registers, the column's eight
// picked from them by permutes across the register (each register holds one
// or two of them) and blended (a kernel for each column, so that the blends'
// lanes are constants), the trend removed in lanes by the same float
// operations as the portable kernel.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {
namespace {

constexpr int kLaneRows = 8;
constexpr int kRegisters = kSampleColumns; // 48 floats of eight rows

// For each column, each register's permute, and the lanes whose float it holds.
struct ColumnPick {
  std::array<std::array<std::int32_t, kLaneRows>, kRegisters> index;
  std::array<int, kRegisters> lanes; // bit r: row r's float
};

constexpr auto kColumnPicks = [] {
  std::array<ColumnPick, kSampleColumns> picks{};
  for (int column = 0; column < kSampleColumns; ++column)
    for (int row = 0; row < kLaneRows; ++row) {
      const int element = kSampleColumns * row + column;
      const auto k = static_cast<std::size_t>(element / kLaneRows);
      ColumnPick &pick = picks[static_cast<std::size_t>(column)];
      pick.index[k][static_cast<std::size_t>(row)] = element % kLaneRows;
      pick.lanes[k] |= 1 << row;
    }
  return picks;
}();

// `picked` in x's lanes that register k holds of column kColumn (an
// immediate, as the blend requires).
template <int kColumn, std::size_t k> __m256 withPicked(__m256 x, __m256 picked) {
  constexpr int kLanes = kColumnPicks[kColumn - 1].lanes[k];
  return _mm256_blend_ps(x, picked, kLanes);
}

// The kernel for one column, its blends' lanes constants.
template <int kColumn>
void prepareColumnOf(const SampleMatrix &samples, std::int32_t rows, std::int32_t corrected,
                     BaselineTrend trend, WorkTrace &work) {
  constexpr ColumnPick pick = kColumnPicks[kColumn - 1];
  __m256i index[kRegisters];
  for (std::size_t k = 0; k < kRegisters; ++k)
    index[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pick.index[k].data()));
  const __m256 offset = _mm256_set1_ps(trend.offset);
  const __m256 slope = _mm256_set1_ps(trend.slope);
  const __m256i laneRows = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i last = _mm256_set1_epi32(corrected);
  std::int32_t row = 1;
  for (; row + kLaneRows - 1 <= rows; row += kLaneRows) {
    const float *const values = &samples.at(row, 1);
    const auto picked = [&](std::size_t k) {
      return _mm256_permutevar8x32_ps(_mm256_loadu_ps(values + kLaneRows * k), index[k]);
    };
    __m256 x = picked(0);
    x = withPicked<kColumn, 1>(x, picked(1));
    x = withPicked<kColumn, 2>(x, picked(2));
    x = withPicked<kColumn, 3>(x, picked(3));
    x = withPicked<kColumn, 4>(x, picked(4));
    x = withPicked<kColumn, 5>(x, picked(5));
    const __m256i rowIndex = _mm256_add_epi32(laneRows, _mm256_set1_epi32(row));
    const __m256 removed =
        _mm256_sub_ps(_mm256_sub_ps(x, offset), _mm256_mul_ps(slope, _mm256_cvtepi32_ps(rowIndex)));
    const __m256 untrended = _mm256_castsi256_ps(_mm256_cmpgt_epi32(rowIndex, last));
    _mm256_storeu_ps(&work.at(row), _mm256_blendv_ps(removed, x, untrended));
  }
  portable::prepareColumnFrom(samples, kColumn, row, rows, corrected, trend, work);
}

} // namespace

// Whole groups of eight rows, then the rows left by the portable kernel.
void prepareColumn(const SampleMatrix &samples, int column, std::int32_t rows,
                   std::int32_t corrected, BaselineTrend trend, WorkTrace &work) {
  static_assert(kSampleColumns == 6);
  switch (column) {
  case 1:
    return prepareColumnOf<1>(samples, rows, corrected, trend, work);
  case 2:
    return prepareColumnOf<2>(samples, rows, corrected, trend, work);
  case 3:
    return prepareColumnOf<3>(samples, rows, corrected, trend, work);
  case 4:
    return prepareColumnOf<4>(samples, rows, corrected, trend, work);
  case 5:
    return prepareColumnOf<5>(samples, rows, corrected, trend, work);
  default:
    return prepareColumnOf<6>(samples, rows, corrected, trend, work);
  }
}

} // namespace zk::avx2
ZK_END_TARGET
