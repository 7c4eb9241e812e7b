#include "output/section/column_extremes.h"

#include <algorithm>
#include <cmath>

namespace zk {
float largestMagnitude(std::span<const ColumnExtremes> columns) {
  float largest = 0.0f;
  for (const ColumnExtremes &column : columns)
    if (column.lowIndex >= 0)
      largest = std::max({largest, std::fabs(column.low), std::fabs(column.high)});
  return largest;
}

} // namespace zk
