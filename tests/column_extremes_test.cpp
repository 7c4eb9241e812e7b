#include "kernels/dispatch.h"
#include "output/section/column_extremes.h"
#include "support/float_bits.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What one column is expected to keep: low at lowIndex, high at highIndex.
struct Column {
  float low;
  std::int32_t lowIndex;
  float high;
  std::int32_t highIndex;
  bool gap = false;
};

struct DecimationCase {
  const char *name;
  std::vector<float> samples;
  std::size_t columns;
  std::vector<Column> expected;
};

TEST(ColumnExtremes, KeepsTheFiniteMinimumAndMaximumOfEachColumn) {
  const DecimationCase cases[] = {
      {"no samples", {}, 4, {}},
      {"fewer samples than columns: one sample each",
       {3.0f, -1.0f},
       4,
       {{3.0f, 0, 3.0f, 0}, {-1.0f, 1, -1.0f, 1}}},
      {"a peak between samples of one column survives",
       {0.0f, 9.0f, 1.0f, -2.0f, 0.5f, -7.0f},
       2,
       {{0.0f, 0, 9.0f, 1}, {-7.0f, 5, 0.5f, 4}}},
      // 7 samples in 3 columns: [0, 2), [2, 4), [4, 7)
      {"uneven runs", {1, 2, 3, 4, 5, 6, 7}, 3, {{1, 0, 2, 1}, {3, 2, 4, 3}, {5, 4, 7, 6}}},
      {"equal values keep the first", {2.0f, 2.0f, 2.0f}, 1, {{2.0f, 0, 2.0f, 0}}},
      {"zeros", {0.0f, -0.0f, 0.0f, 0.0f}, 2, {{0.0f, 0, 0.0f, 0}, {0.0f, 2, 0.0f, 2}}},
      {"NaN beside finite samples marks a gap and is not an extreme",
       {1.0f, kNaN, -3.0f, 2.0f},
       2,
       {{1.0f, 0, 1.0f, 0, true}, {-3.0f, 2, 2.0f, 3}}},
      {"infinities are gaps too",
       {kInf, 4.0f, -kInf, -5.0f},
       2,
       {{4.0f, 1, 4.0f, 1, true}, {-5.0f, 3, -5.0f, 3, true}}},
      {"a column of NaN only has no extremes",
       {kNaN, kNaN, 1.0f},
       3,
       {{0, -1, 0, -1, true}, {0, -1, 0, -1, true}, {1.0f, 2, 1.0f, 2}}},
      // Runs longer than a register, and a zero of either sign as the first extreme.
      {"the first of equal extremes across a long run",
       {1, 5, -2, 0, 5, -2, 3, 5, 4, -2, 5, 1, -2, 0, 0, 5, 5, -2},
       1,
       {{-2, 2, 5, 1}}},
      {"a negative zero first",
       {-0.0f, 1.0f, 0.0f, -0.0f, 2.0f, 0.0f, 3.0f, 0.0f, 0.0f, -0.0f},
       1,
       {{-0.0f, 0, 3.0f, 6}}},
      {"a positive zero first",
       {0.0f, -1.0f, 5, 5, 5, 5, 5, 5, 5, -0.0f, -1.0f, -1.0f},
       1,
       {{-1.0f, 1, 5.0f, 2}}},
      {"zeros of both signs only",
       {0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -0.0f, 0.0f, 0.0f, -0.0f},
       1,
       {{0.0f, 0, 0.0f, 0}}},
      {"the largest finite floats",
       {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()},
       1,
       {{-std::numeric_limits<float>::max(), 1, std::numeric_limits<float>::max(), 0}}},
  };
  for (const KernelSet *set : everyKernelSet())
    for (const DecimationCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " by the " + set->name + " kernels");
      std::vector<ColumnExtremes> columns(c.columns);
      ASSERT_EQ(set->decimateToColumns(c.samples, columns), c.expected.size());
      for (std::size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Column &e = c.expected[i];
        EXPECT_EQ(columns[i].gap, e.gap);
        EXPECT_EQ(columns[i].lowIndex, e.lowIndex);
        EXPECT_EQ(columns[i].highIndex, e.highIndex);
        EXPECT_EQ(bits(columns[i].low), bits(e.low));
        EXPECT_EQ(bits(columns[i].high), bits(e.high));
      }
    }
}

// Each vector kernel against the portable one, bit for bit, on samples with
// repeated values, zeros of both signs, infinities and NaN, and on finite
// ones with and without the largest floats, for run lengths
// from below one to several registers and every remainder: a panel's 360
// columns, a group of columns and one more, and a few columns whose runs are
// many registers long.
TEST(ColumnExtremes, VectorKernelsGiveThePortableColumns) {
  std::mt19937 random(41);
  std::uniform_int_distribution<int> pick(0, 15);
  std::vector<float> noisy(16500);
  for (float &sample : noisy) {
    const int p = pick(random);
    sample = p == 0   ? kNaN
             : p == 1 ? -kInf
             : p == 2 ? -0.0f
             : p == 3 ? 0.0f
                      : static_cast<float>(p % 5) - 2.0f;
  }
  // Steps of 40 equal samples down to a floor and up again, with a NaN now
  // and then: a run's extremes lie late in it, and equal ones on both sides
  // of a register's edge.
  std::vector<float> stepped(16500);
  for (std::size_t i = 0; i < stepped.size(); ++i)
    stepped[i] =
        pick(random) == 0 ? kNaN : static_cast<float>(std::abs(static_cast<int>(i / 40) - 150));
  // Finite samples, which a vector kernel may take a quicker way than those
  // with gaps: with the largest floats now and then, of both signs, and a
  // stretch of them whose sums overflow; and the same without them but for
  // one NaN and one infinity far apart.
  std::vector<float> finite(16500);
  for (std::size_t i = 0; i < finite.size(); ++i) {
    const int p = pick(random);
    finite[i] = p == 2 ? -0.0f : p == 3 ? 0.0f : static_cast<float>(p % 5) - 2.0f;
  }
  std::vector<float> twoGaps = finite;
  for (std::size_t i = 0; i < finite.size(); i += 97)
    finite[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max();
  std::fill(finite.begin() + 8000, finite.begin() + 8100, std::numeric_limits<float>::max());
  twoGaps[5003] = kNaN;
  twoGaps[12011] = -kInf;
  for (const std::vector<float> &samples : {noisy, stepped, finite, twoGaps})
    for (const std::size_t columnCount : {360, 17, 7})
      for (const KernelSet *set : vectorKernelSets())
        for (std::size_t count = 0; count <= 16500; count += count < 2000 ? 7 : 997) {
          std::vector<ColumnExtremes> expected(columnCount);
          std::vector<ColumnExtremes> actual(columnCount);
          const std::span<const float> some(samples.data(), count);
          const std::size_t used = portableKernels().decimateToColumns(some, expected);
          ASSERT_EQ(set->decimateToColumns(some, actual), used) << set->name << ", " << count;
          for (std::size_t c = 0; c < used; ++c) {
            SCOPED_TRACE(std::string(set->name) + ", " + std::to_string(count) +
                         " samples, column " + std::to_string(c) + " of " +
                         std::to_string(columnCount));
            ASSERT_EQ(bits(actual[c].low), bits(expected[c].low));
            ASSERT_EQ(bits(actual[c].high), bits(expected[c].high));
            ASSERT_EQ(actual[c].lowIndex, expected[c].lowIndex);
            ASSERT_EQ(actual[c].highIndex, expected[c].highIndex);
            ASSERT_EQ(actual[c].gap, expected[c].gap);
          }
        }
}

TEST(ColumnExtremes, ColumnsOfALongTraceCoverEachSampleOnce) {
  // Each column's run starts where the previous ended, at c · samples /
  // columns rounded down, so that its extremes are those of samples first …
  // last: here every sample is its own index.
  std::vector<float> samples(10007);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(i);
  std::array<ColumnExtremes, 360> columns;
  for (const KernelSet *set : everyKernelSet()) {
    SCOPED_TRACE(set->name);
    ASSERT_EQ(set->decimateToColumns(samples, columns), columns.size());
    EXPECT_EQ(columns.front().lowIndex, 0);
    EXPECT_EQ(columns.back().highIndex, 10006);
    for (std::size_t c = 1; c < columns.size(); ++c) {
      ASSERT_EQ(columns[c].lowIndex, columns[c - 1].highIndex + 1) << c;
      ASSERT_EQ(columns[c].lowIndex, static_cast<std::int32_t>(c * samples.size() / columns.size()))
          << c;
    }
  }
}

TEST(ColumnExtremes, LargestMagnitudeOfTheFiniteSamples) {
  std::array<ColumnExtremes, 3> columns;
  const std::vector<float> samples = {2.0f, kNaN, -6.0f, 5.0f, kInf, kNaN};
  const KernelSet &kernels = activeKernels();
  kernels.decimateToColumns(samples, columns);
  EXPECT_EQ(largestMagnitude(columns), 6.0f);
  const std::vector<float> notFinite = {kNaN, -kInf};
  EXPECT_EQ(largestMagnitude({columns.data(), kernels.decimateToColumns(notFinite, columns)}),
            0.0f);
  EXPECT_EQ(largestMagnitude({}), 0.0f);
}

} // namespace
} // namespace zk
