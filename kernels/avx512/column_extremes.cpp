#include "kernels/avx512/avx512_kernels.h"

#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// Sixteen columns at a time, one lane a column: sixteen samples of each run
// loaded from its own start and transposed, so that each register holds
// one step of every run, and the portable kernel's comparisons run in all
// lanes at once rather than a run's lanes being reduced to one (gathers of
// each lane's next sample measured slower than these loads and shuffles).
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {
namespace {

constexpr std::int32_t kLanes = 16;

// The pairs of 64 bits of `a` and `b` interleaved, the low or the high ones.
__m512 pairs(__m512 a, __m512 b, bool high) {
  const __m512d x = _mm512_castps_pd(a);
  const __m512d y = _mm512_castps_pd(b);
  return _mm512_castpd_ps(high ? _mm512_unpackhi_pd(x, y) : _mm512_unpacklo_pd(x, y));
}

// Rows become columns: rows[i] lane r becomes rows[r] lane i.
void transpose(__m512 (&rows)[kLanes]) {
  __m512 t[kLanes];
  for (std::size_t r = 0; r < kLanes; r += 2) {
    t[r] = _mm512_unpacklo_ps(rows[r], rows[r + 1]);
    t[r + 1] = _mm512_unpackhi_ps(rows[r], rows[r + 1]);
  }
  // Each 128-bit lane of u[4q + e] now holds element e of that lane's four
  // elements of rows 4q … 4q + 3.
  __m512 u[kLanes];
  for (std::size_t q = 0; q < kLanes; q += 4) {
    u[q] = pairs(t[q], t[q + 2], false);
    u[q + 1] = pairs(t[q], t[q + 2], true);
    u[q + 2] = pairs(t[q + 1], t[q + 3], false);
    u[q + 3] = pairs(t[q + 1], t[q + 3], true);
  }
  // The 4 x 4 blocks of 128 bits transposed, for each element e.
  for (std::size_t e = 0; e < 4; ++e) {
    const __m512 v0 = _mm512_shuffle_f32x4(u[e], u[4 + e], 0x88);
    const __m512 v1 = _mm512_shuffle_f32x4(u[e], u[4 + e], 0xDD);
    const __m512 w0 = _mm512_shuffle_f32x4(u[8 + e], u[12 + e], 0x88);
    const __m512 w1 = _mm512_shuffle_f32x4(u[8 + e], u[12 + e], 0xDD);
    rows[e] = _mm512_shuffle_f32x4(v0, w0, 0x88);
    rows[4 + e] = _mm512_shuffle_f32x4(v1, w1, 0x88);
    rows[8 + e] = _mm512_shuffle_f32x4(v0, w0, 0xDD);
    rows[12 + e] = _mm512_shuffle_f32x4(v1, w1, 0xDD);
  }
}

// The five 32-bit fields of a column as they lie in memory, the gap flag's
// byte first in its word and the padding after it zero, so that sixteen
// columns are five registers: word k of them is field k mod 5 of column
// k / 5.
constexpr std::size_t kFields = 5;
static_assert(sizeof(ColumnExtremes) == kFields * 4 && offsetof(ColumnExtremes, low) == 0 &&
                  offsetof(ColumnExtremes, high) == 4 && offsetof(ColumnExtremes, lowIndex) == 8 &&
                  offsetof(ColumnExtremes, highIndex) == 12 && offsetof(ColumnExtremes, gap) == 16,
              "a column is five words");

// For each of the five registers of sixteen columns, the column of each
// word and, for each field, the words that take it.
struct ColumnWords {
  alignas(64) std::int32_t column[kFields][kLanes];
  std::uint16_t fieldWords[kFields][kFields];
};

constexpr ColumnWords columnWords() {
  ColumnWords words{};
  for (std::size_t k = 0; k < kFields * kLanes; ++k) {
    words.column[k / kLanes][k % kLanes] = static_cast<std::int32_t>(k / kFields);
    words.fieldWords[k / kLanes][k % kFields] |= static_cast<std::uint16_t>(1u << (k % kLanes));
  }
  return words;
}

constexpr ColumnWords kColumnWords = columnWords();

// Sixteen lanes of each field written as the first `used` columns.
void storeColumns(const __m512i (&fields)[kFields], std::size_t used, ColumnExtremes *columns) {
  auto *const words = reinterpret_cast<std::int32_t *>(columns);
  const std::size_t usedWords = used * kFields;
  for (std::size_t r = 0; r < kFields; ++r) {
    const __m512i which = _mm512_load_si512(kColumnWords.column[r]);
    __m512i out = _mm512_setzero_si512();
    for (std::size_t f = 0; f < kFields; ++f)
      out = _mm512_mask_permutexvar_epi32(out, kColumnWords.fieldWords[r][f], which, fields[f]);
    const std::size_t from = r * kLanes;
    if (usedWords >= from + kLanes) {
      _mm512_storeu_si512(words + from, out);
      continue;
    }
    const auto left = static_cast<unsigned>(usedWords > from ? usedWords - from : 0);
    _mm512_mask_storeu_epi32(words + from, static_cast<__mmask16>(_bzhi_u32(0xFFFF, left)), out);
  }
}

void extremesOf(const float *samples, const kernel_shared::ColumnGroup<kLanes> &group,
                ColumnExtremes *columns) {
  const __m512 largest = _mm512_set1_ps(std::numeric_limits<float>::max());
  const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
  __m512 low = _mm512_set1_ps(std::numeric_limits<float>::infinity());
  __m512 high = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
  __m512i lowAt = _mm512_set1_epi32(-1);
  __m512i highAt = lowAt;
  __m512i sizes = _mm512_setzero_si512(); // the largest magnitude's bits, NaN beyond infinity
  __m512i offset = _mm512_set1_epi32(-1);
  const __m512i lasts = _mm512_load_si512(group.lasts.data());
  __m512 steps[kLanes];
  for (std::int32_t block = 0; block < group.longest; block += kLanes) {
    // Sixteen samples of each run from `block` on, those past its end left
    // out by the comparisons below; only near the end of the samples are
    // the loads cut short.
    if (group.starts[kLanes - 1] + block + kLanes <= group.end) {
      for (std::size_t c = 0; c < kLanes; ++c)
        steps[c] = _mm512_loadu_ps(samples + group.starts[c] + block);
    } else {
      for (std::size_t c = 0; c < kLanes; ++c) {
        const std::int32_t from = group.starts[c] + block;
        const auto left = static_cast<unsigned>(std::clamp(group.end - from, 0, kLanes));
        steps[c] =
            _mm512_maskz_loadu_ps(static_cast<__mmask16>(_bzhi_u32(0xFFFF, left)), samples + from);
      }
    }
    transpose(steps);
    const std::int32_t stepCount = std::min(kLanes, group.longest - block);
    for (std::int32_t s = 0; s < stepCount; ++s) {
      const __m512 x = steps[static_cast<std::size_t>(s)];
      offset = _mm512_add_epi32(offset, _mm512_set1_epi32(1));
      const __mmask16 inRun = _mm512_cmp_epi32_mask(offset, lasts, _MM_CMPINT_LE);
      const __m512i size = _mm512_and_si512(_mm512_castps_si512(x), magnitude);
      sizes = _mm512_mask_max_epi32(sizes, inRun, sizes, size);
      // Also false for NaN, which fails every comparison.
      const __mmask16 finite =
          _mm512_mask_cmp_ps_mask(inRun, _mm512_castsi512_ps(size), largest, _CMP_LE_OQ);
      // The comparisons are off the chain of extremes, which only the
      // minimum and the maximum carry.
      const __mmask16 lower = _mm512_mask_cmp_ps_mask(finite, x, low, _CMP_LT_OQ);
      const __mmask16 higher = _mm512_mask_cmp_ps_mask(finite, x, high, _CMP_GT_OQ);
      low = _mm512_mask_min_ps(low, finite, x, low);
      high = _mm512_mask_max_ps(high, finite, x, high);
      lowAt = _mm512_mask_mov_epi32(lowAt, lower, offset);
      highAt = _mm512_mask_mov_epi32(highAt, higher, offset);
    }
  }
  // No finite sample: both extremes 0 at index -1.
  const __mmask16 some = _mm512_cmpge_epi32_mask(lowAt, _mm512_setzero_si512());
  const __m512i starts = _mm512_load_si512(group.starts.data());
  const __m512i none = _mm512_set1_epi32(-1);
  const __m512i fields[kFields] = {
      _mm512_maskz_mov_epi32(some, _mm512_castps_si512(low)),
      _mm512_maskz_mov_epi32(some, _mm512_castps_si512(high)),
      _mm512_mask_add_epi32(none, some, starts, lowAt),
      _mm512_mask_add_epi32(none, some, starts, highAt),
      _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(sizes, _mm512_castps_si512(largest)),
                             _mm512_set1_epi32(1)),
  };
  storeColumns(fields, group.used, columns);
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateInGroups<kLanes>(samples, columns, extremesOf);
}

} // namespace zk::avx512
ZK_END_TARGET
