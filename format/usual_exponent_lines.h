// The sample lines of the trace files: lines of five e10.4 fields, as the
// layout (5e10.4) writes them, each ended by a line end. The kernels write
// them a block of lines at a time.
#pragma once

#include <cstddef>

namespace zk {

inline constexpr std::size_t kUsualFieldsPerLine = 5;
inline constexpr std::size_t kUsualFieldWidth = 10;

// The characters the lines of `count` values take, line ends included.
constexpr std::size_t usualExponentLinesSize(std::size_t count) {
  return count * kUsualFieldWidth + (count + kUsualFieldsPerLine - 1) / kUsualFieldsPerLine;
}

} // namespace zk
