// The sample lines of the trace files: lines of five e10.4 fields, as the
// layout (5e10.4) writes them, each ended by a line end. Where the processor
// offers AVX-512 with byte permutes (asked once at start), sixteen lines
// (eighty values) are formatted at a time, sixteen values per step; where it
// offers AVX2, eight lines (forty values), eight values per step; on any
// x86-64, four lines at a time with SSE2, four values per step; elsewhere,
// for the last lines, and for any value a vector step declines, field by
// field through writeUsualExponentFields. All give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The same lines, field by field without the vector steps: the portable path.
void writeUsualExponentLinesPortably(std::span<const float> values, char *text);

// The ways of writing the lines: field by field everywhere, SSE2 on x86-64,
// AVX-512 and AVX2 where the processor offers them. writeUsualExponentLines
// takes the widest one offered; the tests and benchmarks each.
enum class ExponentLinesPath : std::uint8_t { Portable, Sse2, Avx512, Avx2 };

bool exponentLinesPathAvailable(ExponentLinesPath path);

// writeUsualExponentLines by `path`, which must be available.
void writeUsualExponentLinesBy(ExponentLinesPath path, std::span<const float> values, char *text);

} // namespace zk
