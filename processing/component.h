// One component of a combined and rotated trace made ready to write: its
// column copied out of the sample matrix and, with a baseline count, the
// trend fitted to the samples before the first arrival removed.
#pragma once

#include "kernels/kernel_set.h"
#include "processing/sample_storage.h"

#include <cstdint>

namespace zk {

// Rows 1 … rows of `column` (1 … 5, see componentColumn) into `work` by
// `kernels`; when baselineCount > 0, the baseline fitted to the first
// baselineCount of them removed from the first `kept`, the samples written.
// Requires kept ≤ rows ≤ kMaxSamples and, with a baseline, 2 ≤ baselineCount ≤ rows.
void prepareComponent(const KernelSet &kernels, const SampleMatrix &samples, int column,
                      std::int32_t rows, std::int32_t kept, std::int32_t baselineCount,
                      WorkTrace &work);

} // namespace zk
