// The AVX2 kernels (32-byte registers, byte shuffles within their 16-byte
// lanes), built only for x86-64 and chosen where the processor offers them.
#pragma once

#include "kernels/kernel_set.h"

namespace zk::avx2 {

ReadUsualLines readUsualLines;
WriteExponentLines writeExponentLines;
CombineAndRotate combineAndRotate;
PrepareColumn prepareColumn;
DecimateToColumns decimateToColumns;

inline constexpr KernelSet kKernels = {
    .name = "avx2",
    .features = kFeatureAvx2,
    .readUsualLines = readUsualLines,
    .writeExponentLines = writeExponentLines,
    .combineAndRotate = combineAndRotate,
    .prepareColumn = prepareColumn,
    .decimateToColumns = decimateToColumns,
};

} // namespace zk::avx2
