// The markers that put a target's kernels in its instruction set: every
// function between ZK_BEGIN_TARGET_… and ZK_END_TARGET is built for it, and
// nothing outside is, so that no inline function of a header built for one
// target can stand in for the portable one at link time.
#pragma once

#if !defined(__x86_64__)
#error "only the x86-64 targets' kernels include this"
#endif

#include <immintrin.h>

#define ZK_PRAGMA(text) _Pragma(#text)

// GCC's intrinsics start their results from deliberately undefined
// registers, which GCC 12 takes for uninitialised variables once inlined:
// the warnings are off within the regions.
#if defined(__clang__)
#define ZK_BEGIN_TARGET(features)                                                                  \
  ZK_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define ZK_END_TARGET ZK_PRAGMA(clang attribute pop)
#else
#define ZK_BEGIN_TARGET(features)                                                                  \
  ZK_PRAGMA(GCC push_options)                                                                      \
  ZK_PRAGMA(GCC target(features))                                                                  \
  ZK_PRAGMA(GCC diagnostic push) ZK_PRAGMA(GCC diagnostic ignored "-Wuninitialized")               \
      ZK_PRAGMA(GCC diagnostic ignored "-Wmaybe-uninitialized")
#define ZK_END_TARGET ZK_PRAGMA(GCC diagnostic pop) ZK_PRAGMA(GCC pop_options)
#endif

// AVX2 with the 32-byte registers' other operations of its generation.
#define ZK_BEGIN_TARGET_AVX2 ZK_BEGIN_TARGET("avx2,bmi,bmi2,popcnt")
// AVX-512 with byte and word operations and byte permutes.
#define ZK_BEGIN_TARGET_AVX512 ZK_BEGIN_TARGET("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi")
