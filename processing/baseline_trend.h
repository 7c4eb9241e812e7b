// Removing a straight baseline trend fitted by least squares to the samples
// before the first arrival.
#pragma once

#include "processing/sample_storage.h"

#include <cstdint>

namespace zk {

// Fits x(i) ≈ a + b·i over i = 1 … fitCount and subtracts it from elements
// 1 … correctCount (none when correctCount ≤ 0); all in 32-bit floats, each
// operation rounded. Requires 2 ≤ fitCount ≤ kMaxSamples and
// correctCount ≤ kMaxSamples; the caller checks both.
void removeBaselineTrend(WorkTrace &trace, std::int32_t fitCount, std::int32_t correctCount);

} // namespace zk
