#include "processing/component.h"

#include "processing/baseline_trend.h"

#include <cassert>

namespace zk {

void prepareComponent(const SampleMatrix &samples, int column, std::int32_t rows, std::int32_t kept,
                      std::int32_t baselineCount, WorkTrace &work) {
  assert(kept <= rows && rows <= kMaxSamples);
  assert(baselineCount <= 0 || (baselineCount >= 2 && baselineCount <= rows));
  for (std::int32_t j = 1; j <= rows; ++j)
    work.at(j) = samples.at(j, column);
  if (baselineCount > 0)
    removeBaselineTrend(work, baselineCount, kept);
}

} // namespace zk
