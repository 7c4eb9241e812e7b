// Decimation of a trace for drawing: the samples are cut into runs of
// consecutive samples, one per pixel column, and each run keeps only its
// smallest and largest finite sample, so that peaks survive at any width
// (the kernels' decimateToColumns); here what the section reads from them.
#pragma once

#include "kernels/kernel_records.h"

#include <span>

namespace zk {

// The largest absolute value of the finite samples of the runs; 0 when none.
float largestMagnitude(std::span<const ColumnExtremes> columns);

} // namespace zk
