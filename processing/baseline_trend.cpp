#include "processing/baseline_trend.h"

#include <cassert>

namespace zk {

void removeBaselineTrend(WorkTrace &trace, std::int32_t fitCount, std::int32_t correctCount) {
  assert(fitCount >= 2 && fitCount <= kMaxSamples && correctCount <= kMaxSamples);
  const float n = static_cast<float>(fitCount);
  // The sums of 1 … N and of their squares, and the normal equations' determinant.
  const float sumIndex = (n * 0.5f) * (n + 1.0f);
  const float sumIndexSquared = ((n * 2.0f + 1.0f) * (n + 1.0f)) * n / 6.0f;
  const float determinant = n * sumIndexSquared - sumIndex * sumIndex;

  float sumValue = 0.0f;
  float sumValueIndex = 0.0f;
  for (std::int32_t i = 1; i <= fitCount; ++i) {
    const float x = trace.at(i);
    sumValue = x + sumValue;
    sumValueIndex = x * static_cast<float>(i) + sumValueIndex;
  }

  const float offset = (sumValue * sumIndexSquared - sumValueIndex * sumIndex) / determinant;
  const float slope = (sumValueIndex * n - sumValue * sumIndex) / determinant;
  for (std::int32_t i = 1; i <= correctCount; ++i) {
    trace.at(i) = (trace.at(i) - offset) - slope * static_cast<float>(i);
  }
}

} // namespace zk
