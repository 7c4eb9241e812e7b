/*
 * Fills the table of vector operands with one value repeated across every lane, so that an
 * operation on a whole vector treats its lanes alike.
 */
#include "kernels/portable/lane_constants.h"

#include "kernels/shared.h"

namespace zk::portable {

using namespace kernel_shared;

// External only through the header's extern declaration, since a namespace-scope const is
// otherwise local to its file; initializers follow member order, and a lane left out would
// silently be zero.
const LaneConstants kLaneConstants = {
    .nextDecade = {10000.0, 10000.0},
    .halfAboveFixedPoint = {kHalfAboveWordFixedPoint, kHalfAboveWordFixedPoint},
    .midpointMargin = {kMidpointMarginWithSignFlip, kMidpointMarginWithSignFlip,
                       kMidpointMarginWithSignFlip, kMidpointMarginWithSignFlip},
    .midpointSpanEnd = {kMidpointSpanEnd, kMidpointSpanEnd, kMidpointSpanEnd, kMidpointSpanEnd},
    .hundredth = {0.01f, 0.01f, 0.01f, 0.01f},
    .tens = {10, 10, 10, 10, 10, 10, 10, 10},
    .hundreds = {100, 100, 100, 100, 100, 100, 100, 100},
};

} // namespace zk::portable
