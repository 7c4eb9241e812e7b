#include "kernels/portable/lane_constants.h"

#include "kernels/shared.h"

namespace zk::portable {

namespace {

// How close to a midpoint a scaled value may lie before the exact conversion
// decides: the shared margin (2^-20), in units of the fixed point's 2^-32.
constexpr std::uint32_t kMidpointMargin = kernel_shared::kMidpointMarginIn2ToMinus28
                                          << (32 - kernel_shared::kFractionBits);
static_assert(kMidpointMargin == std::uint32_t{1} << 12);
constexpr std::uint32_t kMidpointMarginWithSignFlip = kMidpointMargin + 0x80000000u;
constexpr std::int32_t kMidpointSpanEnd =
    INT32_MIN + static_cast<std::int32_t>(2 * kMidpointMargin + 1);

} // namespace

const LaneConstants kLaneConstants = {
    .nextDecade = {10000.0, 10000.0},
    .halfAboveFixedPoint = {0x1p20 + 0.5, 0x1p20 + 0.5},
    .midpointMargin = {kMidpointMarginWithSignFlip, kMidpointMarginWithSignFlip,
                       kMidpointMarginWithSignFlip, kMidpointMarginWithSignFlip},
    .midpointSpanEnd = {kMidpointSpanEnd, kMidpointSpanEnd, kMidpointSpanEnd, kMidpointSpanEnd},
    .hundredth = {0.01f, 0.01f, 0.01f, 0.01f},
    .tens = {10, 10, 10, 10, 10, 10, 10, 10},
    .hundreds = {100, 100, 100, 100, 100, 100, 100, 100},
};

} // namespace zk::portable
