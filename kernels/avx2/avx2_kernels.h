// The AVX2 kernels (32-byte registers, byte shuffles within their 16-byte
// lanes), built only for x86-64 and chosen where the processor offers them.
#pragma once

#include "kernels/kernel_set.h"

namespace zk::avx2 {

ReadUsualLines readUsualLines;
WriteExponentLines writeExponentLines;

inline constexpr KernelSet kKernels = {
    .name = "avx2",
    .features = kFeatureAvx2,
    .readUsualLines = readUsualLines,
    .writeExponentLines = writeExponentLines,
    .combineAndRotate = nullptr,
    .prepareColumn = nullptr,
};

} // namespace zk::avx2
