// The azimuth's rotation of a trace's horizontal pair into east and north:
// its cosine and sine as the kernels' combineAndRotate takes them.
#pragma once

#include "kernels/kernel_records.h"

namespace zk {

// (float)(atan(1) in double × (1/45 as float)): the float nearest π/180.
float degreeToRadianFactor();

// cos and sin, in double, of (float)(azimuthDegrees × degreeToRadianFactor()).
CosineSine azimuthCosineSine(float azimuthDegrees);

} // namespace zk
