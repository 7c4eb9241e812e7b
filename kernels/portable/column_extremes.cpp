#include "kernels/portable/portable_kernels.h"

#include "kernels/shared.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

// Four columns at a time, one after the other through their samples: four
// chains of comparisons that do not wait on each other. A run shorter than
// the group's longest reads its last sample again, which is never strictly
// beyond the extremes that already hold it, nor a new gap.
namespace zk::portable {
namespace {

constexpr std::size_t kGroup = 4;

void extremesOf(const float *samples, const kernel_shared::ColumnGroup<kGroup> &group,
                kernel_shared::GroupExtremes<kGroup> &found) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Locals, which the samples cannot alias, keep the chains in registers.
  std::array<float, kGroup> low;
  std::array<float, kGroup> high;
  std::array<std::int32_t, kGroup> lowAt;
  std::array<std::int32_t, kGroup> highAt;
  low.fill(std::numeric_limits<float>::infinity());
  high.fill(-std::numeric_limits<float>::infinity());
  lowAt.fill(-1);
  highAt.fill(-1);
  std::uint32_t gaps = 0;
  for (std::int32_t i = 0; i < group.longest; ++i)
    for (std::size_t lane = 0; lane < kGroup; ++lane) {
      const float value = samples[group.starts[lane] + std::min(i, group.lasts[lane])];
      // Also true for NaN, which fails every comparison.
      if (!(std::fabs(value) <= kLargest)) {
        gaps |= std::uint32_t{1} << lane;
        continue;
      }
      if (value < low[lane]) {
        low[lane] = value;
        lowAt[lane] = i;
      }
      if (value > high[lane]) {
        high[lane] = value;
        highAt[lane] = i;
      }
    }
  found.low = low;
  found.high = high;
  found.lowAt = lowAt;
  found.highAt = highAt;
  found.gaps = gaps;
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateInGroups<kGroup>(samples, columns, extremesOf);
}

} // namespace zk::portable
