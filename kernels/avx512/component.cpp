#include "kernels/avx512/avx512_kernels.h"

#include "kernels/portable/portable_kernels.h"
#include "kernels/target_region.h"

#include <array>

ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {
namespace {

constexpr int kLaneRows = 16;

// For each column, the indices that gather it from sixteen rows' 96 floats in
// six registers: from each pair of registers by a two-source permute, the
// lanes whose float lies in that pair kept by its mask.
struct ColumnGather {
  std::array<std::array<std::int32_t, kLaneRows>, 3> index;
  std::array<std::uint16_t, 3> lanes;
};
constexpr auto kColumnGathers = [] {
  std::array<ColumnGather, kSampleColumns> gathers{};
  for (int column = 0; column < kSampleColumns; ++column)
    for (int row = 0; row < kLaneRows; ++row) {
      const int element = kSampleColumns * row + column;
      const auto pair = static_cast<std::size_t>(element / 32);
      gathers[static_cast<std::size_t>(column)].index[pair][static_cast<std::size_t>(row)] =
          element % 32;
      gathers[static_cast<std::size_t>(column)].lanes[pair] |=
          static_cast<std::uint16_t>(1u << row);
    }
  return gathers;
}();

} // namespace

// Whole groups of sixteen rows, each as the portable kernel forms it, then
// the rows left by the portable kernel.
void prepareColumn(const SampleMatrix &samples, int column, std::int32_t rows,
                   std::int32_t corrected, BaselineTrend trend, WorkTrace &work) {
  const ColumnGather &gather = kColumnGathers[static_cast<std::size_t>(column - 1)];
  __m512i indices[3];
  for (std::size_t pair = 0; pair < 3; ++pair)
    indices[pair] = _mm512_loadu_si512(gather.index[pair].data());
  const __m512 offset = _mm512_set1_ps(trend.offset);
  const __m512 slope = _mm512_set1_ps(trend.slope);
  const __m512i laneRows = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  std::int32_t row = 1;
  for (; row + kLaneRows - 1 <= rows; row += kLaneRows) {
    const float *const values = &samples.at(row, 1);
    __m512 x = _mm512_setzero_ps();
    for (std::size_t pair = 0; pair < 3; ++pair)
      x = _mm512_mask_mov_ps(x, gather.lanes[pair],
                             _mm512_permutex2var_ps(_mm512_loadu_ps(values + 32 * pair),
                                                    indices[pair],
                                                    _mm512_loadu_ps(values + 32 * pair + 16)));
    const __m512i index = _mm512_add_epi32(laneRows, _mm512_set1_epi32(row));
    const __m512 removed =
        _mm512_sub_ps(_mm512_sub_ps(x, offset), _mm512_mul_ps(slope, _mm512_cvtepi32_ps(index)));
    const __mmask16 trended = _mm512_cmple_epi32_mask(index, _mm512_set1_epi32(corrected));
    _mm512_storeu_ps(&work.at(row), _mm512_mask_mov_ps(x, trended, removed));
  }
  portable::prepareColumnFrom(samples, column, row, rows, corrected, trend, work);
}

} // namespace zk::avx512
ZK_END_TARGET
