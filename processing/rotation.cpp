#include "processing/rotation.h"

#include <cmath>

namespace zk {

float degreeToRadianFactor() {
  return static_cast<float>(std::atan(1.0) * (1.0f / 45.0f));
}

namespace {

// (float)(a + b) with the sum formed in 64 bits.
float wideSum(float a, float b) {
  return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}

} // namespace

CosineSine azimuthCosineSine(float azimuthDegrees) {
  const float angle = azimuthDegrees * degreeToRadianFactor();
  const double wideAngle = angle;
  return {static_cast<float>(std::cos(wideAngle)), static_cast<float>(std::sin(wideAngle))};
}

void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  for (int column = 1; column <= 3; ++column) {
    for (std::int32_t row = 1; row <= rows; ++row) {
      matrix.at(row, column) = wideSum(matrix.at(row, column + 3), matrix.at(row, column));
    }
  }
  const double cosine = cs.cosine;
  const double sine = cs.sine;
  for (std::int32_t row = 1; row <= rows; ++row) {
    const double h1 = matrix.at(row, 1);
    const double h2 = matrix.at(row, 2);
    matrix.at(row, 1) = static_cast<float>(h2 * cosine + h1 * sine);
    matrix.at(row, 2) = static_cast<float>(h1 * cosine - h2 * sine);
    // The radial and transverse components, before the rotation.
    matrix.at(row, 4) = static_cast<float>(h1);
    matrix.at(row, 5) = static_cast<float>(h2);
  }
}

} // namespace zk
