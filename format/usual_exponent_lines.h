// The sample lines of the trace files: lines of five e10.4 fields, as the
// layout (5e10.4) writes them, each ended by a line end. On x86-64 four lines
// (twenty values) are formatted at a time with SSE2, four values per step;
// elsewhere, for the last lines, and for any value the vector step declines,
// field by field through writeUsualExponentFields. Both give the same bytes.
#pragma once

#include <cstddef>
#include <span>

namespace zk {

inline constexpr std::size_t kUsualFieldsPerLine = 5;
inline constexpr std::size_t kUsualFieldWidth = 10;

// The characters the lines of `count` values take, line ends included.
constexpr std::size_t usualExponentLinesSize(std::size_t count) {
  return count * kUsualFieldWidth + (count + kUsualFieldsPerLine - 1) / kUsualFieldsPerLine;
}

// Writes the lines of `values` at `text` (usualExponentLinesSize characters);
// no values write nothing.
void writeUsualExponentLines(std::span<const float> values, char *text);

// The same lines, field by field without the vector step: the portable path,
// kept callable for the tests on machines that take the vector step.
void writeUsualExponentLinesPortably(std::span<const float> values, char *text);

} // namespace zk
