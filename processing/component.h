// One component of a combined and rotated trace made ready to write: its
// column copied out of the sample matrix and, with a baseline count, the
// trend fitted to the samples before the first arrival removed.
#pragma once

#include "processing/sample_storage.h"

#include <cstdint>

namespace zk {

// Rows 1 … rows of `column` (1 … 5, see componentColumn) into `work`; when
// baselineCount > 0, the baseline fitted to the first baselineCount of them
// removed from the first `kept`, the samples written. Requires kept ≤ rows ≤ kMaxSamples and,
// with a baseline, 2 ≤ baselineCount ≤ rows.
void prepareComponent(const SampleMatrix &samples, int column, std::int32_t rows, std::int32_t kept,
                      std::int32_t baselineCount, WorkTrace &work);

// The ways prepareComponent can take: the portable one on every machine, and
// where the processor offers it (asked at run time) AVX-512, sixteen rows at
// a time, the column gathered by permutes and the trend removed in lanes by
// the same float operations. Both give the same bits; prepareComponent takes
// the widest one offered.
enum class ComponentPath : std::uint8_t { Portable, Avx512 };

bool componentPathAvailable(ComponentPath path);

// prepareComponent by `path`, which must be available.
void prepareComponentBy(ComponentPath path, const SampleMatrix &samples, int column,
                        std::int32_t rows, std::int32_t kept, std::int32_t baselineCount,
                        WorkTrace &work);

} // namespace zk
