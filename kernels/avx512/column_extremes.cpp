#include "kernels/avx512/avx512_kernels.h"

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
// A group whose samples are all finite, as nearly every one is, needs
// neither the gaps' checks nor, but in a run's last step, the masks of the
// runs' ends; it is taken without them, and again with them where a sum of
// its samples says it held a gap.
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

// The runs of sixteen neighbouring columns, one lane a column: where each
// starts in the samples and the offset of its last sample. Lanes past the
// last column repeat it; the first `used` are columns.
struct ColumnRuns {
  alignas(64) std::int32_t starts[kLanes];
  __m512i firsts; // the starts, in lanes
  __m512i lasts;
  std::int32_t longest;  // samples of the longest run
  std::int32_t shortest; // and of the shortest
  std::int32_t end;      // the samples' count: no read reaches it
  std::size_t used;
};

// c · size / count rounded down, for the columns c in the lanes: exactly,
// since below 2^53 a product and a quotient of doubles that are integers
// round to a value whose truncation is the integer quotient.
__m512i runStarts(__m512i columns, __m512d size, __m512d count) {
  const auto quotients = [&](__m256i half) {
    return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(half), size), count));
  };
  return _mm512_inserti64x4(_mm512_castsi256_si512(quotients(_mm512_castsi512_si256(columns))),
                            quotients(_mm512_extracti64x4_epi64(columns, 1)), 1);
}

// Columns first … first + 15 of `count` over `size` samples, as RunStarts
// steps through them, without its column-by-column loop.
ColumnRuns columnRuns(std::size_t first, std::size_t count, std::size_t size) {
  ColumnRuns runs;
  runs.used = std::min<std::size_t>(kLanes, count - first);
  runs.end = static_cast<std::int32_t>(size);
  const __m512i lanes =
      _mm512_min_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm512_set1_epi32(static_cast<std::int32_t>(runs.used - 1)));
  const __m512i columns =
      _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<std::int32_t>(first)));
  const __m512d sizes = _mm512_set1_pd(static_cast<double>(size));
  const __m512d counts = _mm512_set1_pd(static_cast<double>(count));
  runs.firsts = runStarts(columns, sizes, counts);
  const __m512i ends = runStarts(_mm512_add_epi32(columns, _mm512_set1_epi32(1)), sizes, counts);
  const __m512i lengths = _mm512_sub_epi32(ends, runs.firsts);
  runs.lasts = _mm512_sub_epi32(lengths, _mm512_set1_epi32(1));
  runs.longest = _mm512_reduce_max_epi32(lengths);
  runs.shortest = _mm512_reduce_min_epi32(lengths);
  _mm512_store_si512(runs.starts, runs.firsts);
  return runs;
}

// Sixteen samples of each run from step `block` on, transposed so that
// steps[s] holds step block + s of every run; those past a run's end are left
// out by the masks of the steps, and only near the end of the samples are the
// loads cut short.
void loadSteps(const float *samples, const ColumnRuns &runs, std::int32_t block,
               __m512 (&steps)[kLanes]) {
  if (runs.starts[kLanes - 1] + block + kLanes <= runs.end) {
    for (std::size_t c = 0; c < kLanes; ++c)
      steps[c] = _mm512_loadu_ps(samples + runs.starts[c] + block);
  } else {
    for (std::size_t c = 0; c < kLanes; ++c) {
      const std::int32_t from = runs.starts[c] + block;
      const auto left = static_cast<unsigned>(std::clamp(runs.end - from, 0, kLanes));
      steps[c] =
          _mm512_maskz_loadu_ps(static_cast<__mmask16>(_bzhi_u32(0xFFFF, left)), samples + from);
    }
  }
  transpose(steps);
}

// Each lane's extremes so far and where they lie, as offsets into its run.
struct LaneExtremes {
  __m512 low;
  __m512 high;
  __m512i lowAt;
  __m512i highAt;
  __m512i offset; // of the latest step
  // With gaps: the largest magnitude's bits, NaN beyond infinity. Without:
  // the sum of the samples, which stays finite while they all are (or
  // overflows, which only sends the group the way of the gaps).
  __m512i sizes;
  __m512 sum;
};

LaneExtremes noSteps() {
  const __m512 infinity = _mm512_set1_ps(std::numeric_limits<float>::infinity());
  const __m512i none = _mm512_set1_epi32(-1);
  return {infinity,
          _mm512_sub_ps(_mm512_setzero_ps(), infinity),
          none,
          none,
          none,
          _mm512_setzero_si512(),
          _mm512_setzero_ps()};
}

// One step `x` of the lanes in `inRun`. kWithGaps leaves out the samples that
// are not finite and records them; without it every sample counts, and the
// sum tells whether that was right.
template <bool kWithGaps> void takeStep(LaneExtremes &lanes, __m512 x, __mmask16 inRun) {
  const __m512 largest = _mm512_set1_ps(std::numeric_limits<float>::max());
  lanes.offset = _mm512_add_epi32(lanes.offset, _mm512_set1_epi32(1));
  __mmask16 counted = inRun;
  if constexpr (kWithGaps) {
    const __m512i size = _mm512_and_si512(_mm512_castps_si512(x), _mm512_set1_epi32(0x7FFFFFFF));
    lanes.sizes = _mm512_mask_max_epi32(lanes.sizes, inRun, lanes.sizes, size);
    // Also false for NaN, which fails every comparison.
    counted = _mm512_mask_cmp_ps_mask(inRun, _mm512_castsi512_ps(size), largest, _CMP_LE_OQ);
  } else {
    lanes.sum = _mm512_mask_add_ps(lanes.sum, inRun, lanes.sum, x);
  }
  // The comparisons are off the chain of extremes, which only the minimum
  // and the maximum carry.
  const __mmask16 lower = _mm512_mask_cmp_ps_mask(counted, x, lanes.low, _CMP_LT_OQ);
  const __mmask16 higher = _mm512_mask_cmp_ps_mask(counted, x, lanes.high, _CMP_GT_OQ);
  lanes.low = _mm512_mask_min_ps(lanes.low, counted, x, lanes.low);
  lanes.high = _mm512_mask_max_ps(lanes.high, counted, x, lanes.high);
  lanes.lowAt = _mm512_mask_mov_epi32(lanes.lowAt, lower, lanes.offset);
  lanes.highAt = _mm512_mask_mov_epi32(lanes.highAt, higher, lanes.offset);
}

// The lanes' extremes over their runs; without kWithGaps false, and nothing
// stored, where a sample was not finite. The steps every run holds need no
// mask: with the runs of nearly equal length, all but the last.
template <bool kWithGaps>
bool extremesOf(const float *samples, const ColumnRuns &runs, ColumnExtremes *columns) {
  const __m512i lasts = runs.lasts;
  const std::int32_t shortest = runs.shortest;
  LaneExtremes lanes = noSteps();
  __m512 steps[kLanes];
  for (std::int32_t block = 0; block < runs.longest; block += kLanes) {
    loadSteps(samples, runs, block, steps);
    const std::int32_t stepCount = std::min(kLanes, runs.longest - block);
    const std::int32_t full = std::clamp(shortest - block, 0, stepCount);
    std::int32_t s = 0;
    for (; s < full; ++s)
      takeStep<kWithGaps>(lanes, steps[static_cast<std::size_t>(s)], 0xFFFF);
    for (; s < stepCount; ++s) {
      const __m512i offset = _mm512_add_epi32(lanes.offset, _mm512_set1_epi32(1));
      takeStep<kWithGaps>(lanes, steps[static_cast<std::size_t>(s)],
                          _mm512_cmp_epi32_mask(offset, lasts, _MM_CMPINT_LE));
    }
  }
  const __m512 largest = _mm512_set1_ps(std::numeric_limits<float>::max());
  if constexpr (!kWithGaps)
    if (_mm512_cmp_ps_mask(_mm512_abs_ps(lanes.sum), largest, _CMP_NLE_UQ) != 0)
      return false;
  // No finite sample: both extremes 0 at index -1.
  const __mmask16 some = _mm512_cmpge_epi32_mask(lanes.lowAt, _mm512_setzero_si512());
  const __m512i starts = runs.firsts;
  const __m512i none = _mm512_set1_epi32(-1);
  const __m512i fields[kFields] = {
      _mm512_maskz_mov_epi32(some, _mm512_castps_si512(lanes.low)),
      _mm512_maskz_mov_epi32(some, _mm512_castps_si512(lanes.high)),
      _mm512_mask_add_epi32(none, some, starts, lanes.lowAt),
      _mm512_mask_add_epi32(none, some, starts, lanes.highAt),
      _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(lanes.sizes, _mm512_castps_si512(largest)),
                             _mm512_set1_epi32(1)),
  };
  storeColumns(fields, runs.used, columns);
  return true;
}

// Seismograms are finite but for the rare gap: a group is taken without
// the gaps' checks first, and again with them where it held one. Flattened:
// the loads, the transposition and the steps in registers, in one body.
[[gnu::flatten]] void groupExtremes(const float *samples, const ColumnRuns &runs,
                                    ColumnExtremes *columns) {
  if (!extremesOf<false>(samples, runs, columns))
    extremesOf<true>(samples, runs, columns);
}

} // namespace

// The next group's runs are worked out before this group's extremes, so
// that their divisions run while the extremes do.
std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  const std::size_t count = std::min(samples.size(), columns.size());
  if (count == 0)
    return 0;
  ColumnRuns runs = columnRuns(0, count, samples.size());
  for (std::size_t first = 0; first < count; first += kLanes) {
    const std::size_t next = first + kLanes;
    const ColumnRuns nextRuns = next < count ? columnRuns(next, count, samples.size()) : runs;
    groupExtremes(samples.data(), runs, columns.data() + first);
    runs = nextRuns;
  }
  return count;
}

} // namespace zk::avx512
ZK_END_TARGET
