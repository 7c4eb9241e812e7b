// Removing a straight baseline trend fitted by least squares to the samples
// before the first arrival.
#pragma once

#include "kernels/kernel_records.h"
#include "processing/sample_storage.h"

#include <cassert>
#include <cstdint>

namespace zk {

// The fit over x(i) = sample(i), i = 1 … fitCount, in 32-bit floats, each
// operation rounded. Requires 2 ≤ fitCount ≤ kMaxSamples.
template <typename Sample> BaselineTrend fitBaselineTrend(std::int32_t fitCount, Sample sample) {
  assert(fitCount >= 2 && fitCount <= kMaxSamples);
  const float n = static_cast<float>(fitCount);
  // The sums of 1 … N and of their squares, and the normal equations' determinant.
  const float sumIndex = (n * 0.5f) * (n + 1.0f);
  const float sumIndexSquared = ((n * 2.0f + 1.0f) * (n + 1.0f)) * n / 6.0f;
  const float determinant = n * sumIndexSquared - sumIndex * sumIndex;

  float sumValue = 0.0f;
  float sumValueIndex = 0.0f;
  for (std::int32_t i = 1; i <= fitCount; ++i) {
    const float x = sample(i);
    sumValue = x + sumValue;
    sumValueIndex = x * static_cast<float>(i) + sumValueIndex;
  }
  return {(sumValue * sumIndexSquared - sumValueIndex * sumIndex) / determinant,
          (sumValueIndex * n - sumValue * sumIndex) / determinant};
}

// Fits the trend over elements 1 … fitCount and subtracts it from elements
// 1 … correctCount (none when correctCount ≤ 0). Requires 2 ≤ fitCount ≤
// kMaxSamples and correctCount ≤ kMaxSamples; the caller checks both.
void removeBaselineTrend(WorkTrace &trace, std::int32_t fitCount, std::int32_t correctCount);

} // namespace zk
