// Where the traces of a record section go vertically: at their distances, but
// never closer together than a given separation, so that traces at the same or
// nearly the same distance stay apart.
#pragma once

#include <cstddef>
#include <span>

namespace zk {

// Scratch for spreadRows: one entry per row.
struct RowBlock {
  std::size_t first = 0;
  std::size_t count = 0;
  double sum = 0.0;
};

// Moves the rows, ascending on entry, as little as possible (least squares)
// so that neighbours are at least `separation` apart and all lie within
// [top, bottom]; needs (rows − 1) × separation ≤ bottom − top, and `blocks`
// at least as long as `rows`. Rows at one place spread evenly around it.
void spreadRows(std::span<double> rows, double separation, double top, double bottom,
                std::span<RowBlock> blocks);

} // namespace zk
