/*
 * Detrends a trace in place, fitting the line in one pass and subtracting it in a second.
 */
#include "processing/baseline_trend.h"

namespace zk {

void removeBaselineTrend(WorkTrace &trace, std::int32_t fitCount, std::int32_t correctCount) {
  assert(correctCount <= kMaxSamples);
  // The fit must finish before the loop overwrites the samples it reads.
  const BaselineTrend trend =
      fitBaselineTrend(fitCount, [&trace](std::int32_t i) { return trace.at(i); });
  for (std::int32_t i = 1; i <= correctCount; ++i)
    trace.at(i) = withoutTrend(trace.at(i), i, trend);
}

} // namespace zk
