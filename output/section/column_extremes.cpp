#include "output/section/column_extremes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zk {

// A column without a finite sample holds zeros, which change nothing. Four
// maxima side by side, not one chain of them: the maximum of magnitudes is
// the same in any order.
float largestMagnitude(std::span<const ColumnExtremes> columns) {
  const auto magnitude = [](const ColumnExtremes &column) {
    return std::max(std::fabs(column.low), std::fabs(column.high));
  };
  std::array<float, 4> largest{};
  std::size_t c = 0;
  for (; c + largest.size() <= columns.size(); c += largest.size())
    for (std::size_t k = 0; k < largest.size(); ++k)
      largest[k] = std::max(largest[k], magnitude(columns[c + k]));
  for (; c < columns.size(); ++c)
    largest[0] = std::max(largest[0], magnitude(columns[c]));
  return std::max({largest[0], largest[1], largest[2], largest[3]});
}

} // namespace zk
