// One set of the batch kernels: the steps of the conversion that run over a
// whole trace or a block of its text, built for one instruction set. Every
// set gives the same results bit for bit and byte for byte; they differ only
// in speed. Each entry is called once per trace or block, never per line.
#pragma once

#include "kernels/kernel_records.h"
#include "processing/sample_storage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zk {

// The usual sample lines at the start of `text` (the line reader's unread
// text), at most `maxLines` of them: each exactly kUsualSampleLineWidth
// characters long and ended by "\n" or "\r\n". Line i's time goes to
// times[i], its six amplitudes to amplitudeRows[6 i] … amplitudeRows[6 i + 5].
// Returns how many lines were taken, and in `length` how many characters they
// hold, line ends included. A line in any other shape ends the batch.
using ReadUsualLines = std::size_t(std::string_view text, std::size_t maxLines, float *times,
                                   float *amplitudeRows, std::size_t &length);

// The (5e10.4) lines of `values` at `text` (usualExponentLinesSize
// characters), each ended by "\n"; no values write nothing.
using WriteExponentLines = void(std::span<const float> values, char *text);

// Rows 1 … rows: columns 1–3 += columns 4–6, then columns 1, 2 become east,
// north, and columns 4, 5 keep the two horizontal sums as stored before the
// rotation (h1 radial, h2 transverse); column 6 is left as it was. Every sum
// and rotation is formed in 64 bits and rounded once when stored.
using CombineAndRotate = void(SampleMatrix &matrix, std::int32_t rows, CosineSine cs);

// Rows 1 … rows of `column` (1 … 6) into `work`, those up to row `corrected`
// less `trend` (withoutTrend).
using PrepareColumn = void(const SampleMatrix &samples, int column, std::int32_t rows,
                           std::int32_t corrected, BaselineTrend trend, WorkTrace &work);

// Fills the first min(samples, columns) entries of `columns`, run c covering
// samples [c·n/m, (c+1)·n/m) for n samples in m columns, and returns that
// count: each run's smallest and largest finite sample (the first of equal
// extremes; low = high = 0 with indices -1 when none is finite), and whether
// it holds a NaN or an infinite one. The indices are those of `samples`.
using DecimateToColumns = std::size_t(std::span<const float> samples,
                                      std::span<ColumnExtremes> columns);

// The points of the first kSectionColumns of `columns` by `mapping` (see
// PathPoints): a column's low extreme and its high one, ordered by their
// indices, the second left out where both are one sample; a gap or a column
// without a finite sample ends a subpath. A unit is mapped in 64 bits, NaN
// taken as 0, then cut to ±limit (not NaN: see PathMapping).
using PlacePathPoints = void(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                             PathPoints &points);

// The processor features a set needs, as the dispatch reads them.
enum ProcessorFeature : std::uint32_t {
  kFeatureAvx2 = 1u << 0,
  kFeatureAvx512 = 1u << 1, // AVX-512 F, BW and VBMI together
};

struct KernelSet {
  const char *name; // as ZK_VECTOR_PATH names it
  std::uint32_t features;
  // A target that has no kernel of its own for an entry leaves it null: it
  // takes the next lower target's.
  ReadUsualLines *readUsualLines = nullptr;
  WriteExponentLines *writeExponentLines = nullptr;
  CombineAndRotate *combineAndRotate = nullptr;
  PrepareColumn *prepareColumn = nullptr;
  DecimateToColumns *decimateToColumns = nullptr;
  PlacePathPoints *placePathPoints = nullptr;
};

} // namespace zk
