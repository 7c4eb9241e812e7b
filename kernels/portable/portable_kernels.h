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

inline constexpr KernelSet kKernels = {
    .name = "portable",
    .features = 0,
    .readUsualLines = readUsualLines,
    .writeExponentLines = writeExponentLines,
    .combineAndRotate = combineAndRotate,
    .prepareColumn = prepareColumn,
    .decimateToColumns = decimateToColumns,
};

} // namespace zk::portable
