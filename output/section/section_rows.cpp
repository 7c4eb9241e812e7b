#include "output/section/section_rows.h"

#include <algorithm>

namespace zk {

// With z(i) = row(i) − i × separation the condition is z non-decreasing, and
// the least-squares fit of a non-decreasing sequence is found by pooling
// adjacent violators: neighbouring blocks that are out of order are merged and
// take their mean. The bounds then clamp the result.
void spreadRows(std::span<double> rows, double separation, double top, double bottom,
                std::span<RowBlock> blocks) {
  if (rows.empty())
    return;
  std::size_t used = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    blocks[used++] = {i, 1, rows[i] - static_cast<double>(i) * separation};
    while (used > 1) {
      RowBlock &before = blocks[used - 2];
      const RowBlock &last = blocks[used - 1];
      if (before.sum / static_cast<double>(before.count) <=
          last.sum / static_cast<double>(last.count))
        break;
      before.count += last.count;
      before.sum += last.sum;
      --used;
    }
  }
  const double highest = bottom - static_cast<double>(rows.size() - 1) * separation;
  for (std::size_t b = 0; b < used; ++b) {
    const double z = std::clamp(blocks[b].sum / static_cast<double>(blocks[b].count), top,
                                std::max(top, highest));
    for (std::size_t i = blocks[b].first; i < blocks[b].first + blocks[b].count; ++i)
      rows[i] = z + static_cast<double>(i) * separation;
  }
}

} // namespace zk
