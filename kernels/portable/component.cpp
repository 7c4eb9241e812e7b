/*
 * Copies one column's rows into the work trace, less the trend up to row `corrected`; the
 * whole-column entry starts at row 1.
 */
#include "kernels/portable/portable_kernels.h"

namespace zk::portable {

void prepareColumnFrom(const SampleMatrix &samples, int column, std::int32_t first,
                       std::int32_t rows, std::int32_t corrected, BaselineTrend trend,
                       WorkTrace &work) {
  for (std::int32_t j = first; j <= rows; ++j) {
    const float x = samples.at(j, column);
    // The trend takes the absolute row number, so a later `first` changes no row's value.
    work.at(j) = j <= corrected ? withoutTrend(x, j, trend) : x;
  }
}

void prepareColumn(const SampleMatrix &samples, int column, std::int32_t rows,
                   std::int32_t corrected, BaselineTrend trend, WorkTrace &work) {
  prepareColumnFrom(samples, column, 1, rows, corrected, trend, work);
}

} // namespace zk::portable
