#include "kernels/portable/portable_kernels.h"

namespace zk::portable {
namespace {

// (float)(a + b) with the sum formed in 64 bits.
float wideSum(float a, float b) {
  return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}

} // namespace

// One pass over the rows: each row's sums and rotation in turn.
void combineAndRotateFrom(SampleMatrix &matrix, std::int32_t first, std::int32_t rows,
                          CosineSine cs) {
  const double cosine = cs.cosine;
  const double sine = cs.sine;
  for (std::int32_t row = first; row <= rows; ++row) {
    const float h1 = wideSum(matrix.at(row, 4), matrix.at(row, 1));
    const float h2 = wideSum(matrix.at(row, 5), matrix.at(row, 2));
    matrix.at(row, 1) = static_cast<float>(double{h2} * cosine + double{h1} * sine);
    matrix.at(row, 2) = static_cast<float>(double{h1} * cosine - double{h2} * sine);
    matrix.at(row, 3) = wideSum(matrix.at(row, 6), matrix.at(row, 3));
    matrix.at(row, 4) = h1;
    matrix.at(row, 5) = h2;
  }
}

void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  combineAndRotateFrom(matrix, 1, rows, cs);
}

} // namespace zk::portable
