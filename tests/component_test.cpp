#include "processing/baseline_trend.h"
#include "processing/component.h"
#include "support/float_bits.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>

namespace zk {
namespace {

// A matrix of values such as a combined and rotated trace holds: every
// exponent, zeros of both signs, subnormals, infinities and the processor's
// NaN (an infinity less an infinity, formed at run time).
std::unique_ptr<SampleMatrix> variedMatrix() {
  volatile float infinity = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f,      -0.0f,      infinity,           -infinity,
                            0x1p-149f, -0x1p-140f, infinity - infinity};
  std::mt19937 random(31);
  std::uniform_int_distribution<int> exponent(-150, 128);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<std::size_t> special(0, 199);
  auto matrix = std::make_unique<SampleMatrix>();
  for (std::int32_t row = 1; row <= kMaxSamples; ++row)
    for (int column = 1; column <= kSampleColumns; ++column) {
      const std::size_t pick = special(random);
      matrix->at(row, column) = pick < std::size(specials)
                                    ? specials[pick]
                                    : std::ldexp(mantissa(random), exponent(random) / 4);
    }
  return matrix;
}

struct Case {
  std::int32_t rows;
  std::int32_t kept;
  std::int32_t baselineCount; // 0: none
};

// Every kernel set against the column copied out and detrended in place as the
// trend's own routine does it, bit for bit, in every column: row counts
// around the vector width, a whole trace, limits below the row count, and
// fits over two rows, some, and all of them.
TEST(PrepareComponent, EveryKernelSetGivesTheBitsOfTheCopyDetrendedInPlace) {
  const auto matrix = variedMatrix();
  // Rows whose fit meets no special value, so that the trend is a number.
  const auto plain = std::make_unique<SampleMatrix>(*matrix);
  for (std::int32_t row = 1; row <= 200; ++row)
    for (int column = 1; column <= kSampleColumns; ++column)
      plain->at(row, column) = std::ldexp(static_cast<float>(row % 13) - 6.0f, -column);
  const Case cases[] = {{0, 0, 0},
                        {1, 1, 0},
                        {15, 15, 2},
                        {16, 16, 16},
                        {17, 17, 5},
                        {33, 20, 33},
                        {100, 0, 100},
                        {257, 250, 100},
                        {8192, 8192, 100},
                        {kMaxSamples, kMaxSamples, 0},
                        {kMaxSamples, 9000, 2},
                        {kMaxSamples, kMaxSamples, kMaxSamples}};
  for (const KernelSet *set : everyKernelSet()) {
    for (const SampleMatrix *samples : {matrix.get(), plain.get()})
      for (const Case &c : cases)
        for (int column = 1; column <= 5; ++column) {
          const auto expected = std::make_unique<WorkTrace>();
          for (std::int32_t j = 1; j <= c.rows; ++j)
            expected->at(j) = samples->at(j, column);
          if (c.baselineCount > 0)
            removeBaselineTrend(*expected, c.baselineCount, c.kept);
          const auto work = std::make_unique<WorkTrace>();
          prepareComponent(*set, *samples, column, c.rows, c.kept, c.baselineCount, *work);
          for (std::int32_t j = 1; j <= c.rows; ++j)
            ASSERT_EQ(bits(work->at(j)), bits(expected->at(j)))
                << set->name << ", " << c.rows << " rows, " << c.kept << " kept, baseline "
                << c.baselineCount << ", column " << column << ": row " << j;
        }
  }
}

} // namespace
} // namespace zk
