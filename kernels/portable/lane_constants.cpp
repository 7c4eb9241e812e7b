#include "kernels/portable/lane_constants.h"

#include "kernels/shared.h"

namespace zk::portable {

namespace {

constexpr std::uint16_t kLog10Of2In256ths = kernel_shared::kLog10Of2In4096ths / 16;

} // namespace

const LaneConstants kLaneConstants = {
    .nextDecade = {10000.0, 10000.0},
    .half = {0.5, 0.5},
    .hundredth = {0.01, 0.01},
    .tens = {10, 10, 10, 10, 10, 10, 10, 10},
    .hundreds = {100, 100, 100, 100, 100, 100, 100, 100},
    .log10Of2In256ths = {kLog10Of2In256ths, kLog10Of2In256ths, kLog10Of2In256ths, kLog10Of2In256ths,
                         kLog10Of2In256ths, kLog10Of2In256ths, kLog10Of2In256ths,
                         kLog10Of2In256ths},
};

} // namespace zk::portable
