// The portable writer's vector types and the repeated constants of its loop,
// defined in lane_constants.cpp, where the writer's compiler cannot see
// their values. GCC 12 builds a repeated double it knows from a scalar load
// and a shuffle at each use, and a product by a small integer it knows from
// shifts and additions; one it cannot know is one load, or a memory operand,
// and one multiplication.
#pragma once

#include <cstdint>

namespace zk::portable {

using Words = std::uint32_t __attribute__((vector_size(16)));
using SignedWords = std::int32_t __attribute__((vector_size(16)));
using HalfWords = std::uint16_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(16)));
using FourDoubles = double __attribute__((vector_size(32))); // two registers of SSE2 or NEON
using DoubleWords = std::uint64_t __attribute__((vector_size(16)));

struct LaneConstants {
  Doubles nextDecade;          // 10^4, where the scaled value enters its octave's second decade
  Doubles halfAboveFixedPoint; // 2^20 + 1/2: the integer in the upper 32 bits, rounded
  Words midpointMargin;        // 2^-20 in units of 2^-32, plus 2^31 for a signed comparison
  SignedWords midpointSpanEnd; // -2^31 plus twice the margin plus one
  Floats hundredth;            // 0.01f
  HalfWords tens;              // 10 in every 16-bit lane
  HalfWords hundreds;          // 100 in every 16-bit lane
};

extern const LaneConstants kLaneConstants;

} // namespace zk::portable
