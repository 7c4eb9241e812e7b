#include "kernels/avx512/avx512_kernels.h"

#include "kernels/portable/portable_kernels.h"
#include "kernels/target_region.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Sixteen columns at a time: their records, five words each, are loaded as
// five registers and permuted into one register a field; the four units go
// eight to a register of doubles, with the portable kernel's operations in
// the same order; the two points of each column are interleaved in the order
// of time and the columns' second points that are none squeezed out. A group
// with a gap or a column without a finite sample, and the columns after the
// last whole group, take the portable kernel's way.
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {
namespace {

constexpr std::size_t kGroup = 16;
constexpr std::size_t kRecordWords = 5;
static_assert(sizeof(ColumnExtremes) == kRecordWords * sizeof(std::int32_t) &&
                  offsetof(ColumnExtremes, low) == 0 && offsetof(ColumnExtremes, high) == 4 &&
                  offsetof(ColumnExtremes, lowIndex) == 8 &&
                  offsetof(ColumnExtremes, highIndex) == 12 && offsetof(ColumnExtremes, gap) == 16,
              "a column's record is five words: low, high, their indices and the gap flag");

// Word `field` of each of the sixteen records in `words` (80 words, record i
// at 5 i): one index vector serves the three permutes, each of which reads
// only the low bits of an index.
__m512i field(const __m512i (&words)[kRecordWords], int field) {
  const __m512i index = _mm512_add_epi32(
      _mm512_setr_epi32(0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75),
      _mm512_set1_epi32(field));
  const __m512i first = _mm512_permutex2var_epi32(words[0], index, words[1]);
  const __m512i second = _mm512_permutex2var_epi32(words[2], index, words[3]);
  const __m512i third = _mm512_permutexvar_epi32(index, words[4]);
  const __mmask16 pastFirst = _mm512_cmpge_epi32_mask(index, _mm512_set1_epi32(32));
  const __mmask16 pastSecond = _mm512_cmpge_epi32_mask(index, _mm512_set1_epi32(64));
  return _mm512_mask_blend_epi32(pastSecond, _mm512_mask_blend_epi32(pastFirst, first, second),
                                 third);
}

// The mapped values' extremes before rounding, over every group so far.
struct Extremes {
  __m512d lowest;
  __m512d highest;
};

// Eight values as units: NaN as 0, cut to ±limit, the extremes kept, rounded
// to the nearest integer, ties to even (as the portable kernel's shift does
// for values this small).
__m256i units(__m512d value, __m512d limit, Extremes &extremes) {
  const __m512d number = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(value, value, _CMP_ORD_Q), value);
  const __m512d cut = _mm512_min_pd(_mm512_max_pd(number, -limit), limit);
  extremes.lowest = _mm512_min_pd(extremes.lowest, cut);
  extremes.highest = _mm512_max_pd(extremes.highest, cut);
  return _mm512_cvt_roundpd_epi32(cut, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

__m512i joined(__m256i low, __m256i high) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// x of sixteen sample indices.
__m512i acrossUnits(__m512i index, const PathMapping &mapping, Extremes &extremes) {
  const __m512d offset = _mm512_set1_pd(mapping.offset);
  const __m512d across = _mm512_set1_pd(mapping.across);
  const __m512d limit = _mm512_set1_pd(mapping.limit);
  const auto half = [&](__m256i part) {
    return units(_mm512_add_pd(offset, _mm512_mul_pd(_mm512_cvtepi32_pd(part), across)), limit,
                 extremes);
  };
  return joined(half(_mm512_castsi512_si256(index)), half(_mm512_extracti64x4_epi64(index, 1)));
}

// y of sixteen samples.
__m512i upUnits(__m512 value, const PathMapping &mapping, Extremes &extremes) {
  const __m512d up = _mm512_set1_pd(mapping.up);
  const __m512d limit = _mm512_set1_pd(mapping.limit);
  const auto half = [&](__m256 part) {
    return units(_mm512_mul_pd(_mm512_cvtps_pd(part), up), limit, extremes);
  };
  return joined(half(_mm512_castps512_ps256(value)),
                half(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(value), 1))));
}

// Eight columns' first and second points, interleaved by `order` from
// `first` and `second`, stored from `out`: the first points always, each
// second one where `kept` says; how many.
std::size_t storeHalf(__m512i first, __m512i second, __m512i order, __mmask16 kept,
                      std::int32_t *out) {
  const __m512i points =
      _mm512_maskz_compress_epi32(kept, _mm512_permutex2var_epi32(first, order, second));
  const auto count = static_cast<unsigned>(__builtin_popcount(kept));
  _mm512_mask_storeu_epi32(out, static_cast<__mmask16>((1u << count) - 1), points);
  return count;
}

// Sixteen columns' points, as storeHalf, from `out`; how many.
std::size_t storePoints(__m512i first, __m512i second, __mmask32 kept, std::int32_t *out) {
  const __m512i early = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i late = _mm512_add_epi32(early, _mm512_set1_epi32(8));
  const std::size_t stored = storeHalf(first, second, early, static_cast<__mmask16>(kept), out);
  return stored + storeHalf(first, second, late, static_cast<__mmask16>(kept >> 16), out + stored);
}

} // namespace

void placePathPoints(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                     PathPoints &points) {
  columns = columns.first(std::min(columns.size(), kSectionColumns));
  points.subpaths = 0;
  portable::PlacedPoints placed;
  Extremes extremes = {_mm512_setzero_pd(), _mm512_setzero_pd()};
  std::size_t c = 0;
  for (; c + kGroup <= columns.size(); c += kGroup) {
    const auto *bytes = reinterpret_cast<const char *>(columns.data() + c);
    __m512i words[kRecordWords];
    for (std::size_t w = 0; w < kRecordWords; ++w)
      words[w] = _mm512_loadu_si512(bytes + 64 * w);
    const __m512i lowIndex = field(words, 2);
    const __m512i highIndex = field(words, 3);
    const __mmask16 broken = _mm512_test_epi32_mask(field(words, 4), _mm512_set1_epi32(0xFF)) |
                             _mm512_cmplt_epi32_mask(lowIndex, _mm512_setzero_si512());
    if (broken != 0) {
      portable::placePathPointsFrom(columns.subspan(c, kGroup), mapping, points, placed);
      continue;
    }
    const __m512i lowX = acrossUnits(lowIndex, mapping, extremes);
    const __m512i highX = acrossUnits(highIndex, mapping, extremes);
    const __m512i lowY = upUnits(_mm512_castsi512_ps(field(words, 0)), mapping, extremes);
    const __m512i highY = upUnits(_mm512_castsi512_ps(field(words, 1)), mapping, extremes);
    const __mmask16 highFirst = _mm512_cmpgt_epi32_mask(lowIndex, highIndex);
    const __mmask16 two = _mm512_cmpneq_epi32_mask(lowIndex, highIndex);
    const __mmask32 kept = _pdep_u32(two, 0xAAAAAAAAu) | 0x55555555u;
    storePoints(_mm512_mask_blend_epi32(highFirst, lowX, highX),
                _mm512_mask_blend_epi32(highFirst, highX, lowX), kept,
                points.x.data() + placed.used);
    placed.used += storePoints(_mm512_mask_blend_epi32(highFirst, lowY, highY),
                               _mm512_mask_blend_epi32(highFirst, highY, lowY), kept,
                               points.y.data() + placed.used);
  }
  portable::placePathPointsFrom(columns.subspan(c), mapping, points, placed);
  placed.lowest = std::min(placed.lowest, _mm512_reduce_min_pd(extremes.lowest));
  placed.highest = std::max(placed.highest, _mm512_reduce_max_pd(extremes.highest));
  portable::endPathPoints(points, placed);
}

} // namespace zk::avx512
ZK_END_TARGET
