// Decimation of a trace for drawing: the samples are cut into runs of
// consecutive samples, one per pixel column, and each run keeps only its
// smallest and largest finite sample, so that peaks survive at any width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zk {

struct ColumnExtremes {
  float low = 0.0f;
  float high = 0.0f;
  std::int32_t lowIndex = -1;  // sample index of `low`; -1 when the run has no finite sample
  std::int32_t highIndex = -1; // sample index of `high`
  bool gap = false;            // the run holds a NaN or an infinite sample
};

// Fills the first min(samples, columns) entries of `columns`, run c covering
// samples [c·n/m, (c+1)·n/m) for n samples in m columns, and returns that
// count. The indices are those of `samples`; the first of equal extremes is kept.
std::size_t decimateToColumns(std::span<const float> samples, std::span<ColumnExtremes> columns);

// The largest absolute value of the finite samples of the runs; 0 when none.
float largestMagnitude(std::span<const ColumnExtremes> columns);

} // namespace zk
