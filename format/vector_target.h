// What the vector paths chosen at run time share: the instruction sets they
// are built for, and whether this processor offers them.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

// AVX2 (without FMA: no operation of the exact arithmetic may be fused).
#define ZK_TARGET_AVX2 __attribute__((target("avx2")))
// AVX-512 with byte and word operations and byte permutes.
#define ZK_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC's intrinsics start their results from deliberately undefined
// registers, which GCC 12 takes for uninitialised variables once inlined:
// the vector paths lie between these two.
#if defined(__clang__)
#define ZK_BEGIN_VECTOR_PATHS _Pragma("GCC diagnostic push")
#else
#define ZK_BEGIN_VECTOR_PATHS                                                                      \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")             \
      _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#endif
#define ZK_END_VECTOR_PATHS _Pragma("GCC diagnostic pop")

namespace zk {

// True when the processor runs ZK_TARGET_AVX2 code.
inline bool processorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// True when the processor runs ZK_TARGET_AVX512 code.
inline bool processorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

ZK_BEGIN_VECTOR_PATHS

// The eight floats of either half of a register, and a register of two halves
// (AVX-512F alone has no float form of these).
ZK_TARGET_AVX512 inline __m256 lowHalf(__m512 whole) {
  return _mm512_castps512_ps256(whole);
}

ZK_TARGET_AVX512 inline __m256 highHalf(__m512 whole) {
  return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(whole), 1));
}

ZK_TARGET_AVX512 inline __m512 joined(__m256 low, __m256 high) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
}

ZK_END_VECTOR_PATHS

} // namespace zk
#endif

namespace zk {

// Whether the processor runs the AVX2 or the AVX-512 paths: never off x86-64.
inline bool avx2PathsRun() {
#if defined(__x86_64__)
  return processorHasAvx2();
#else
  return false;
#endif
}

inline bool avx512PathsRun() {
#if defined(__x86_64__)
  return processorHasAvx512();
#else
  return false;
#endif
}

// For a unit whose paths are Path::Portable and Path::Avx512: whether `path`
// runs here (the portable one everywhere, AVX-512 where the processor offers
// it), and the widest of them that does.
template <typename Path> bool twoPathAvailable(Path path) {
  if (path == Path::Avx512)
    return avx512PathsRun();
  return path == Path::Portable;
}

template <typename Path> Path widestOfTwoPaths() {
  return twoPathAvailable(Path::Avx512) ? Path::Avx512 : Path::Portable;
}

} // namespace zk
