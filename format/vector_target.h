// What the vector paths chosen at run time share: the instruction sets they
// are built for, and whether this processor offers them.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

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

// True when the processor runs ZK_TARGET_AVX512 code.
inline bool processorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

} // namespace zk
#endif

namespace zk {

// For a unit whose paths are Path::Portable and Path::Avx512: whether `path`
// runs here (the portable one everywhere, AVX-512 where the processor offers
// it), and the widest of them that does.
template <typename Path> bool twoPathAvailable(Path path) {
#if defined(__x86_64__)
  if (path == Path::Avx512)
    return processorHasAvx512();
#endif
  return path == Path::Portable;
}

template <typename Path> Path widestOfTwoPaths() {
  return twoPathAvailable(Path::Avx512) ? Path::Avx512 : Path::Portable;
}

} // namespace zk
