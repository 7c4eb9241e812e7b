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
  const double cosine = cs.cosine;
  const double sine = cs.sine;
  // One pass over the rows: each row's sums and rotation in turn.
  for (std::int32_t row = 1; row <= rows; ++row) {
    const float h1 = wideSum(matrix.at(row, 4), matrix.at(row, 1));
    const float h2 = wideSum(matrix.at(row, 5), matrix.at(row, 2));
    matrix.at(row, 1) = static_cast<float>(double{h2} * cosine + double{h1} * sine);
    matrix.at(row, 2) = static_cast<float>(double{h1} * cosine - double{h2} * sine);
    matrix.at(row, 3) = wideSum(matrix.at(row, 6), matrix.at(row, 3));
    matrix.at(row, 4) = h1;
    matrix.at(row, 5) = h2;
  }
}

} // namespace zk
