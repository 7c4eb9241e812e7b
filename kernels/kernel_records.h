// The plain records the kernels take and give, below every unit that calls them.
#pragma once

#include <array>
#include <cstddef>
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

// The record section's pixel columns a panel: at most that many decimated
// columns make a component's path.
inline constexpr std::size_t kSectionColumns = 360;

// Where the decimated samples of one component go, in path units from the
// start of its baseline: x = offset + index × across, y = value × up, cut
// to ±limit, a number from 0 to INT32_MAX (the others may be any double).
struct PathMapping {
  double offset = 0.0;
  double across = 0.0;
  double up = 0.0;
  double limit = 0.0;
};

// A component's points in path units, rounded to the nearest integer (ties
// to even): up to two a column, where its extremes lie, in the order of time;
// the points' ends of its subpaths; and whether every unit of every column,
// drawn or not, has at most four digits. (No member initializers: the kernel
// fills what it gives, and nothing is read beyond.)
struct PathPoints {
  std::array<std::int32_t, 2 * kSectionColumns> x;
  std::array<std::int32_t, 2 * kSectionColumns> y;
  std::array<std::uint16_t, kSectionColumns> subpathEnds;
  std::size_t subpaths;
  bool allShort;
};

} // namespace zk
