/*
 * Fits the baseline on the matrix column itself, then hands copying and trend removal to one
 * kernel call.
 */
#include "processing/component.h"

#include "processing/baseline_trend.h"

#include <cassert>

namespace zk {

void prepareComponent(const KernelSet &kernels, const SampleMatrix &samples, int column,
                      std::int32_t rows, std::int32_t kept, std::int32_t baselineCount,
                      WorkTrace &work) {
  assert(kept <= rows && rows <= kMaxSamples);
  assert(baselineCount <= 0 || (baselineCount >= 2 && baselineCount <= rows));
  BaselineTrend trend;
  // Stays 0 without a baseline, so that no sample is corrected.
  std::int32_t corrected = 0;
  if (baselineCount > 0) {
    trend = fitBaselineTrend(baselineCount, [&](std::int32_t i) { return samples.at(i, column); });
    // May be less than baselineCount: the fit can use rows beyond the kept ones.
    corrected = kept;
  }
  kernels.prepareColumn(samples, column, rows, corrected, trend, work);
}

} // namespace zk
