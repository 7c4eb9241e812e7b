#include "kernels/avx2/avx2_kernels.h"

#include "kernels/shared.h"
#include "kernels/target_region.h"

// Eight rows at a time: rows k and k + 4 in the two 16-byte lanes of one
// register, their first four columns transposed within the lanes into one
// register a column and the fifth and sixth gathered from their pairs, the
// sums and the rotation formed in lanes, and the rows put back by the
// inverse transposition.
//
// The sums are float additions: a float sum formed in 64 bits and rounded
// once to a float is the float sum itself, since a double's 53 bits are more
// than 2 × 24 + 2, the bound below which rounding twice, to the double and
// then to the float, can differ from rounding once (overflow and signed
// zeros alike). The rotation's products and their sum need the doubles.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {

using namespace kernel_shared;

namespace {

constexpr int kLaneRows = 8;
constexpr int kHalfRows = kLaneRows / 2;

void transposeLanes(__m256 &a, __m256 &b, __m256 &c, __m256 &d) {
  const __m256 ab0 = _mm256_unpacklo_ps(a, b);
  const __m256 cd0 = _mm256_unpacklo_ps(c, d);
  const __m256 ab1 = _mm256_unpackhi_ps(a, b);
  const __m256 cd1 = _mm256_unpackhi_ps(c, d);
  a = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(1, 0, 1, 0));
  b = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(3, 2, 3, 2));
  c = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(1, 0, 1, 0));
  d = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(3, 2, 3, 2));
}

// The two floats at each of the four places, in that order.
__m256 pairsAt(const float *a, const float *b, const float *c, const float *d) {
  const auto at = [](const float *p) { return reinterpret_cast<const __m64 *>(p); };
  const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), at(a)), at(b));
  const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), at(c)), at(d));
  return _mm256_setr_m128(low, high);
}

// The rotation of the horizontal sums h1 and h2 in doubles, four rows at a
// time, each rounded once to a float.
void rotated(__m256 h1, __m256 h2, __m256d cosine, __m256d sine, __m256 &east, __m256 &north) {
  __m128 easts[2];
  __m128 norths[2];
  for (int half = 0; half < 2; ++half) {
    const auto wide = [half](__m256 sums) {
      return _mm256_cvtps_pd(half == 0 ? _mm256_castps256_ps128(sums)
                                       : _mm256_extractf128_ps(sums, 1));
    };
    __m256d wideEast;
    __m256d wideNorth;
    rotateInDoubles(wide(h1), wide(h2), cosine, sine, wideEast, wideNorth);
    easts[half] = _mm256_cvtpd_ps(wideEast);
    norths[half] = _mm256_cvtpd_ps(wideNorth);
  }
  east = _mm256_setr_m128(easts[0], easts[1]);
  north = _mm256_setr_m128(norths[0], norths[1]);
}

} // namespace

// Whole groups of eight rows, then the rows left by the portable kernel.
// Flattened: each group's steps inlined into the shared loop.
[[gnu::flatten]] void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  const __m256d cosine = _mm256_set1_pd(cs.cosine);
  const __m256d sine = _mm256_set1_pd(cs.sine);
  combineAndRotateInGroups<kLaneRows>(matrix, rows, cs, [&](float *values) {
    const auto rowAt = [values](int k) { return values + kSampleColumns * k; };
    __m256 columns[4];
    for (int k = 0; k < kHalfRows; ++k)
      columns[k] = _mm256_loadu2_m128(rowAt(k + kHalfRows), rowAt(k));
    transposeLanes(columns[0], columns[1], columns[2], columns[3]);
    // Columns 5 and 6 of rows 0, 1 | 4, 5, then of rows 2, 3 | 6, 7.
    const __m256 pairs01 = pairsAt(rowAt(0) + 4, rowAt(1) + 4, rowAt(4) + 4, rowAt(5) + 4);
    const __m256 pairs23 = pairsAt(rowAt(2) + 4, rowAt(3) + 4, rowAt(6) + 4, rowAt(7) + 4);
    const __m256 column5 = _mm256_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 column6 = _mm256_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));

    const __m256 h1 = _mm256_add_ps(columns[3], columns[0]);
    const __m256 h2 = _mm256_add_ps(column5, columns[1]);
    __m256 east;
    __m256 north;
    rotated(h1, h2, cosine, sine, east, north);
    __m256 vertical = _mm256_add_ps(column6, columns[2]);
    __m256 radial = h1;
    // Now each lane holds one row's first four columns.
    transposeLanes(east, north, vertical, radial);
    const __m256 rowStarts[kHalfRows] = {east, north, vertical, radial};
    for (int k = 0; k < kHalfRows; ++k)
      _mm256_storeu2_m128(rowAt(k + kHalfRows), rowAt(k), rowStarts[k]);
    // Column 5 the transverse sum, column 6 as it was.
    const __m256 low = _mm256_unpacklo_ps(h2, column6);
    const __m256 high = _mm256_unpackhi_ps(h2, column6);
    const auto store = [](float *p, __m128 pairs, bool upper) {
      auto *const place = reinterpret_cast<__m64 *>(p);
      upper ? _mm_storeh_pi(place, pairs) : _mm_storel_pi(place, pairs);
    };
    for (int lane = 0; lane < 2; ++lane) {
      const __m128 lowPairs =
          lane == 0 ? _mm256_castps256_ps128(low) : _mm256_extractf128_ps(low, 1);
      const __m128 highPairs =
          lane == 0 ? _mm256_castps256_ps128(high) : _mm256_extractf128_ps(high, 1);
      const int first = lane * kHalfRows;
      store(rowAt(first) + 4, lowPairs, false);
      store(rowAt(first + 1) + 4, lowPairs, true);
      store(rowAt(first + 2) + 4, highPairs, false);
      store(rowAt(first + 3) + 4, highPairs, true);
    }
  });
}

} // namespace zk::avx2
ZK_END_TARGET
