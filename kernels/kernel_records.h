// The plain records the kernels take and give, below every unit that calls them.
#pragma once

#include <cstdint>

namespace zk {

// An azimuth's cosine and sine, each rounded to a 32-bit float.
struct CosineSine {
  float cosine;
  float sine;
};

// A fitted baseline x(i) ≈ offset + slope · i.
struct BaselineTrend {
  float offset = 0.0f;
  float slope = 0.0f;
};

// x, sample i, less the trend there.
inline float withoutTrend(float x, std::int32_t i, BaselineTrend trend) {
  return (x - trend.offset) - trend.slope * static_cast<float>(i);
}

// The smallest and largest finite sample of one run of samples (one pixel
// column of a drawn trace).
struct ColumnExtremes {
  float low = 0.0f;
  float high = 0.0f;
  std::int32_t lowIndex = -1;  // sample index of `low`; -1 when the run has no finite sample
  std::int32_t highIndex = -1; // sample index of `high`
  bool gap = false;            // the run holds a NaN or an infinite sample
};

} // namespace zk
