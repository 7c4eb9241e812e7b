// The AVX2 kernels of the two text formats: reading the listing's usual
// sample lines and writing the trace files' (5e10.4) lines. Each gives the
// bits and characters of the portable path; callers make sure the processor
// runs AVX2 (processorHasAvx2).
#pragma once

#if defined(__x86_64__)
#include <cstddef>
#include <span>
#include <string_view>

namespace zk {

// readUsualSampleLine of one line, a line's seven fields in eight lanes.
bool readUsualSampleLineAvx2(std::string_view line, float &time, float *amplitudes);

// readUsualSampleLinesOf, line by line as readUsualSampleLineAvx2 reads them.
std::size_t readUsualSampleLinesAvx2(std::string_view text, std::size_t maxLines, float *times,
                                     float *amplitudeRows, std::size_t &length);

// The (5e10.4) lines of the values at the start of `values`, in whole blocks
// of eight lines (forty values), at `text`; returns how many values they
// hold. The lines of the rest are the caller's.
std::size_t writeUsualExponentBlocksAvx2(std::span<const float> values, char *text);

} // namespace zk
#endif
