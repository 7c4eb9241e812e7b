/*
 * Turns an azimuth in degrees into the cosine and sine of its angle in radians.
 */
#include "processing/rotation.h"

#include <cmath>

namespace zk {

float degreeToRadianFactor() {
  // atan(1) is π/4, and a 45th of that is π/180.
  return static_cast<float>(std::atan(1.0) * (1.0f / 45.0f));
}

CosineSine azimuthCosineSine(float azimuthDegrees) {
  const float angle = azimuthDegrees * degreeToRadianFactor();
  // Widened only after the product was rounded to float, so cos and sin take the rounded angle.
  const double wideAngle = angle;
  return {static_cast<float>(std::cos(wideAngle)), static_cast<float>(std::sin(wideAngle))};
}

} // namespace zk
