#include "kernels/avx512/avx512_kernels.h"

#include "kernels/avx512/halves.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>

ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

using namespace kernel_shared;

namespace {

constexpr int kLaneRows = 8;

// Indices that gather, from eight rows' 48 floats in three registers, one
// column of each row into lanes 0 … 7 and another into lanes 8 … 15: those
// below 32 from the first two registers, the ones marked in `fromThird`
// from the third.
struct LaneIndices {
  std::array<std::int32_t, 16> index;
  std::uint16_t fromThird;
};

// Element `element` (0 … 47) of three registers, as lane `lane` of the result.
constexpr void pick(LaneIndices &indices, int lane, int element) {
  indices.index[static_cast<std::size_t>(lane)] = element % 32;
  if (element >= 32)
    indices.fromThird |= static_cast<std::uint16_t>(1u << lane);
}

// Columns a and b (from 0) of the eight rows.
constexpr LaneIndices columnPair(int a, int b) {
  LaneIndices indices{};
  for (int lane = 0; lane < 16; ++lane)
    pick(indices, lane, kSampleColumns * (lane % kLaneRows) + (lane < kLaneRows ? a : b));
  return indices;
}
// Columns 1 and 4, 2 and 5, 3 and 6: the pairs that are added.
constexpr LaneIndices kSumPairs[] = {columnPair(0, 3), columnPair(1, 4), columnPair(2, 5)};

// The inverse: floats 16 k … 16 k + 15 of the eight rows, from three
// registers holding columns 1 and 2, 3 and 4, 5 and 6 as columnPair lays them.
constexpr LaneIndices rowPiece(int k) {
  LaneIndices indices{};
  for (int i = 0; i < 16; ++i) {
    const int row = (16 * k + i) / kSampleColumns;
    const int column = (16 * k + i) % kSampleColumns;
    pick(indices, i, 16 * (column / 2) + kLaneRows * (column % 2) + row);
  }
  return indices;
}
constexpr LaneIndices kRowPieces[] = {rowPiece(0), rowPiece(1), rowPiece(2)};

__m512 permuted(const LaneIndices &indices, __m512 first, __m512 second, __m512 third) {
  const __m512i index = _mm512_loadu_si512(indices.index.data());
  return _mm512_mask_permutexvar_ps(_mm512_permutex2var_ps(first, index, second), indices.fromThird,
                                    index, third);
}

// The pair's two halves added in doubles and rounded once.
__m256 wideSums(__m512 pair) {
  return _mm512_cvtpd_ps(
      _mm512_add_pd(_mm512_cvtps_pd(highHalf(pair)), _mm512_cvtps_pd(lowHalf(pair))));
}

} // namespace

// Whole groups of eight rows, each as the portable kernel forms it, then the
// rows left by the portable kernel.
// Flattened: each group's steps inlined into the shared loop.
[[gnu::flatten]] void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  const __m512d cosine = _mm512_set1_pd(cs.cosine);
  const __m512d sine = _mm512_set1_pd(cs.sine);
  combineAndRotateInGroups<kLaneRows>(matrix, rows, cs, [&](float *values) {
    const __m512 first = _mm512_loadu_ps(values);
    const __m512 second = _mm512_loadu_ps(values + 16);
    const __m512 third = _mm512_loadu_ps(values + 32);
    const __m512 verticals = permuted(kSumPairs[2], first, second, third);
    const __m256 h1 = wideSums(permuted(kSumPairs[0], first, second, third));
    const __m256 h2 = wideSums(permuted(kSumPairs[1], first, second, third));
    const __m512d wide1 = _mm512_cvtps_pd(h1);
    const __m512d wide2 = _mm512_cvtps_pd(h2);
    __m512d wideEast;
    __m512d wideNorth;
    rotateInDoubles(wide1, wide2, cosine, sine, wideEast, wideNorth);
    const __m256 east = _mm512_cvtpd_ps(wideEast);
    const __m256 north = _mm512_cvtpd_ps(wideNorth);
    // Column 6 stays as it was.
    const __m512 columns12 = joined(east, north);
    const __m512 columns34 = joined(wideSums(verticals), h1);
    const __m512 columns56 = joined(h2, highHalf(verticals));
    for (int k = 0; k < 3; ++k)
      _mm512_storeu_ps(values + 16 * k, permuted(kRowPieces[k], columns12, columns34, columns56));
  });
}

} // namespace zk::avx512
ZK_END_TARGET
