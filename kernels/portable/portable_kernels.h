// The portable kernels: standard C++ (and GCC's vector extensions where the
// compiler lowers them well on every target), built for every processor; the
// set every other one is compared with and falls back to.
#pragma once

#include "kernels/kernel_set.h"

#include <string_view>

namespace zk::portable {

ReadUsualLines readUsualLines;
WriteExponentLines writeExponentLines;
CombineAndRotate combineAndRotate;
PrepareColumn prepareColumn;
DecimateToColumns decimateToColumns;
PlacePathPoints placePathPoints;

// One line (its first kUsualSampleLineWidth characters, the rest not read):
// true with its time and six amplitudes, each written as it is found, when
// every field has the usual shape and value; false (values unspecified)
// otherwise. The reader's way for a line that readUsualLines could not take.
bool readUsualLine(std::string_view line, float &time, float *amplitudes);

// The rows from `first` on, as combineAndRotate and prepareColumn form
// them: the rows a vector kernel leaves after its whole groups.
void combineAndRotateFrom(SampleMatrix &matrix, std::int32_t first, std::int32_t rows,
                          CosineSine cs);
void prepareColumnFrom(const SampleMatrix &samples, int column, std::int32_t first,
                       std::int32_t rows, std::int32_t corrected, BaselineTrend trend,
                       WorkTrace &work);

// How far placing a component's points has come: the points placed, where
// the open subpath starts, and the smallest and largest unit before rounding
// (from 0).
struct PlacedPoints {
  std::size_t used = 0;
  std::size_t start = 0;
  double lowest = 0.0;
  double highest = 0.0;
};

// The points of `columns` after those `placed`, as placePathPoints forms
// them: the columns a vector kernel leaves (a group with a gap or without a
// finite sample, and those after its whole groups). endPathPoints then
// closes the last subpath and says whether every unit was short.
void placePathPointsFrom(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                         PathPoints &points, PlacedPoints &placed);
void endPathPoints(PathPoints &points, const PlacedPoints &placed);

inline constexpr KernelSet kKernels = {
    .name = "portable",
    .features = 0,
    .readUsualLines = readUsualLines,
    .writeExponentLines = writeExponentLines,
    .combineAndRotate = combineAndRotate,
    .prepareColumn = prepareColumn,
    .decimateToColumns = decimateToColumns,
    .placePathPoints = placePathPoints,
};

} // namespace zk::portable
