// The eight floats of either half of a register, and a register of two
// halves (AVX-512F alone has no float form of these).
#pragma once

#include "kernels/target_region.h"

ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

inline __m256 lowHalf(__m512 whole) {
  return _mm512_castps512_ps256(whole);
}

inline __m256 highHalf(__m512 whole) {
  return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(whole), 1));
}

inline __m512 joined(__m256 low, __m256 high) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
}

} // namespace zk::avx512
ZK_END_TARGET
