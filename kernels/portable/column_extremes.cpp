/*
 * Finds the smallest and largest finite sample of one run, with their indices; decimateWith
 * receives this scan as its per-run step.
 */
#include "kernels/portable/portable_kernels.h"

#include "kernels/shared.h"

#include <cmath>
#include <limits>

namespace zk::portable {
namespace {

ColumnExtremes extremesOf(const float *samples, std::int32_t count, std::int32_t firstIndex) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  ColumnExtremes column;
  // From opposite infinities the first finite sample sets both extremes, and the strict
  // comparisons keep the earliest of equals: 2, 5, 5 from index 10 give low at 10, high at 11.
  column.low = std::numeric_limits<float>::infinity();
  column.high = -column.low;
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = samples[i];
    // Also true for NaN, which fails every comparison.
    if (!(std::fabs(value) <= kLargest)) {
      column.gap = true;
      continue;
    }
    const std::int32_t index = firstIndex + i;
    if (value < column.low) {
      column.low = value;
      column.lowIndex = index;
    }
    if (value > column.high) {
      column.high = value;
      column.highIndex = index;
    }
  }
  // With no finite sample the starting infinities still stand, and must not be returned.
  if (column.lowIndex < 0)
    column.low = column.high = 0.0f;
  return column;
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  return kernel_shared::decimateWith(samples, columns, extremesOf);
}

} // namespace zk::portable
