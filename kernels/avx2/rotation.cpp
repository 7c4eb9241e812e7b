#include "kernels/avx2/avx2_kernels.h"

#include "kernels/portable/portable_kernels.h"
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

// (float)(h2 × cosine + h1 × sine) or, with `minus`, (float)(h1 × cosine −
// h2 × sine), the products and the sum in doubles.
__m256 rotated(__m256 first, __m256 second, __m256d cosine, __m256d sine, bool minus) {
  const auto half = [&](__m128 a, __m128 b) {
    const __m256d products = _mm256_mul_pd(_mm256_cvtps_pd(a), cosine);
    const __m256d others = _mm256_mul_pd(_mm256_cvtps_pd(b), sine);
    return _mm256_cvtpd_ps(minus ? _mm256_sub_pd(products, others)
                                 : _mm256_add_pd(products, others));
  };
  return _mm256_setr_m128(half(_mm256_castps256_ps128(first), _mm256_castps256_ps128(second)),
                          half(_mm256_extractf128_ps(first, 1), _mm256_extractf128_ps(second, 1)));
}

} // namespace

// Whole groups of eight rows, then the rows left by the portable kernel.
void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  const __m256d cosine = _mm256_set1_pd(cs.cosine);
  const __m256d sine = _mm256_set1_pd(cs.sine);
  std::int32_t row = 1;
  for (; row + kLaneRows - 1 <= rows; row += kLaneRows) {
    float *const values = &matrix.at(row, 1);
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
    __m256 east = rotated(h2, h1, cosine, sine, false);
    __m256 north = rotated(h1, h2, cosine, sine, true);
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
  }
  portable::combineAndRotateFrom(matrix, row, rows, cs);
}

} // namespace zk::avx2
ZK_END_TARGET
