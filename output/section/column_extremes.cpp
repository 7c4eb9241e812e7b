#include "output/section/column_extremes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {
namespace {

ColumnExtremes extremesOf(std::span<const float> samples, std::int32_t firstIndex) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  ColumnExtremes column;
  column.low = std::numeric_limits<float>::infinity();
  column.high = -column.low;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float value = samples[i];
    // Also true for NaN, which fails every comparison.
    if (!(std::fabs(value) <= kLargest)) {
      column.gap = true;
      continue;
    }
    const std::int32_t index = firstIndex + static_cast<std::int32_t>(i);
    if (value < column.low) {
      column.low = value;
      column.lowIndex = index;
    }
    if (value > column.high) {
      column.high = value;
      column.highIndex = index;
    }
  }
  if (column.lowIndex < 0)
    column.low = column.high = 0.0f;
  return column;
}

} // namespace

std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns) {
  const std::size_t count = std::min(samples.size(), columns.size());
  std::size_t begin = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const std::size_t end = (c + 1) * samples.size() / count;
    columns[c] = extremesOf(samples.subspan(begin, end - begin), static_cast<std::int32_t>(begin));
    begin = end;
  }
  return count;
}

float largestMagnitude(std::span<const ColumnExtremes> columns) {
  float largest = 0.0f;
  for (const ColumnExtremes &column : columns)
    if (column.lowIndex >= 0)
      largest = std::max({largest, std::fabs(column.low), std::fabs(column.high)});
  return largest;
}

} // namespace zk
