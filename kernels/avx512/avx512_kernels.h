// The AVX-512 kernels (F, BW and VBMI: byte permutes across the register),
// built only for x86-64 and chosen where the processor offers them.
#pragma once

#include "kernels/kernel_set.h"

namespace zk::avx512 {

ReadUsualLines readUsualLines;
WriteExponentLines writeExponentLines;
CombineAndRotate combineAndRotate;
PrepareColumn prepareColumn;
DecimateToColumns decimateToColumns;
PlacePathPoints placePathPoints;

inline constexpr KernelSet kKernels = {
    .name = "avx512",
    .features = kFeatureAvx2 | kFeatureAvx512,
    .readUsualLines = readUsualLines,
    .writeExponentLines = writeExponentLines,
    .combineAndRotate = combineAndRotate,
    .prepareColumn = prepareColumn,
    .decimateToColumns = decimateToColumns,
    .placePathPoints = placePathPoints,
};

} // namespace zk::avx512
