/*
 * Checks removeBaselineTrend, which fits a straight line to the first N samples of a trace and
 * subtracts it in place from the first K. traceOf builds each input from a function of the 1-based
 * sample number. Results are held against hand-worked values, fixed bit patterns, and
 * referenceTrend, which repeats the same single-precision steps on a copy. The later tests bound
 * the rounding left over from lines, constants, pairs and full-length fits. Because the trace is
 * overwritten, whatever a test needs from the input has to be computed before the call.
 */
#include "processing/baseline_trend.h"
#include "support/float_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zk {
namespace {

// Samples 1 to kMaxSamples all get a value, so a write past the corrected range shows up as a
// change.
std::unique_ptr<WorkTrace> traceOf(const std::function<float(std::int32_t)> &sample) {
  auto trace = std::make_unique<WorkTrace>();
  for (std::int32_t i = 1; i <= kMaxSamples; ++i) {
    trace->at(i) = sample(i);
  }
  return trace;
}

float modTen(std::int32_t i) {
  return static_cast<float>(i % 10);
}
// Values such as 1/3 have no exact binary form, so rounding enters the sums early, whereas modTen
// gives whole numbers.
float sevenThirds(std::int32_t i) {
  return static_cast<float>(i % 7) * (1.0f / 3.0f);
}
// A sawtooth on a slow rise that starts below zero: sample 1 is 0.37 − 2 + 0.01 = −1.62.
float wobblyRamp(std::int32_t i) {
  return static_cast<float>(i % 17) * 0.37f - 2.0f + static_cast<float>(i) * 0.01f;
}

// The least-squares fit written out plainly, plus two tempting rewrites that
// round differently: the textbook n(n+1)(2n+1)/6 and double accumulators.
enum class Arithmetic { AsBuilt, TextbookSquareSum, DoubleSums };

// Returns a corrected copy in which element i − 1 is sample i. fitCount must be at least 2: with
// 1, s1 and s2 are both 1, so d is 0 and no line is defined.
std::vector<float> referenceTrend(const WorkTrace &input, std::int32_t fitCount,
                                  std::int32_t correctCount, Arithmetic arithmetic) {
  std::vector<float> x(input.samples.begin(), input.samples.end());
  const float n = static_cast<float>(fitCount);
  const float s1 = (n * 0.5f) * (n + 1.0f);
  // The grouping decides the bits. At n = 2900 the first product is 5801 · 2901 = 16828701, odd
  // and above 2^24, so a float must round it at once; the textbook form starts with 2900 · 2901 =
  // 8412900, which is exact.
  float s2 = ((n * 2.0f + 1.0f) * (n + 1.0f)) * n / 6.0f;
  if (arithmetic == Arithmetic::TextbookSquareSum) {
    s2 = n * (n + 1.0f) * (2.0f * n + 1.0f) / 6.0f;
  }
  const float d = n * s2 - s1 * s1;
  float sx = 0.0f;
  float sxi = 0.0f;
  double wideSx = 0.0;
  double wideSxi = 0.0;
  for (std::int32_t i = 1; i <= fitCount; ++i) {
    sx = x[i - 1] + sx;
    sxi = x[i - 1] * static_cast<float>(i) + sxi;
    wideSx = x[i - 1] + wideSx;
    wideSxi = static_cast<double>(x[i - 1]) * i + wideSxi;
  }
  if (arithmetic == Arithmetic::DoubleSums) {
    // Narrowed before the solve, so that the accumulation alone differs from the as-built
    // arithmetic.
    sx = static_cast<float>(wideSx);
    sxi = static_cast<float>(wideSxi);
  }
  const float a = (sx * s2 - sxi * s1) / d;
  const float b = (sxi * n - sx * s1) / d;
  for (std::int32_t i = 1; i <= correctCount; ++i) {
    // The intercept goes first, then the slope's share; subtracting a + b · i in one step could
    // round differently.
    x[i - 1] = (x[i - 1] - a) - b * static_cast<float>(i);
  }
  return x;
}

// Comparing bits tells 0 from −0, which == would not. ASSERT_EQ leaves this helper at the first
// mismatch, but the calling test goes on.
void expectSameBits(const WorkTrace &actual, const std::vector<float> &expected) {
  for (std::int32_t i = 1; i <= kMaxSamples; ++i) {
    ASSERT_EQ(bits(actual.at(i)), bits(expected[i - 1])) << "sample " << i;
  }
}

TEST(RemoveBaselineTrend, SmallFitsByHand) {
  // Samples 1 … 4 corrected; sample 5, beyond them, keeps its 99.
  struct Case {
    std::int32_t fitCount;
    std::array<float, 4> before;
    std::array<float, 5> after;
  };
  const Case cases[] = {
      // N = 2: s1 = 3, s2 = 5, d = 1, Sx = 4, Sxi = 7, so a = −1, b = 2.
      {2, {1.0f, 3.0f, 10.0f, 20.0f}, {0.0f, 0.0f, 5.0f, 13.0f, 99.0f}},
      // N = 3: s1 = 6, s2 = 14, d = 6, Sx = 9, Sxi = 23, so a = −2, b = 2.5.
      {3, {1.0f, 2.0f, 6.0f, 0.0f}, {0.5f, -1.0f, 0.5f, -8.0f, 99.0f}},
  };
  for (const Case &c : cases) {
    auto trace = traceOf([](std::int32_t) { return 99.0f; });
    for (std::int32_t i = 1; i <= 4; ++i)
      trace->at(i) = c.before[static_cast<std::size_t>(i - 1)];
    // K = 4 exceeds N, so the line is also extrapolated: with N = 2, sample 4 becomes 20 + 1 − 2 ·
    // 4 = 13.
    removeBaselineTrend(*trace, c.fitCount, 4);
    for (std::int32_t i = 1; i <= 5; ++i)
      EXPECT_EQ(trace->at(i), c.after[static_cast<std::size_t>(i - 1)])
          << "sample " << i << " of the fit over " << c.fitCount;
  }
}

TEST(RemoveBaselineTrend, RoundsEveryOperationInItsOwnOrder) {
  // At N = 2900 the square sum first rounds differently under the textbook
  // grouping. Expected bits from an independent emulation rounding each step.
  auto trace = traceOf(modTen);
  removeBaselineTrend(*trace, 2900, 3000);
  // The first two samples, one in the middle, the last of the fit, the first beyond it and the
  // last corrected.
  const struct {
    std::int32_t index;
    std::uint32_t bits;
  } expected[] = {{1, 0xc05f80e2u},    {2, 0xc01f80f9u},    {1450, 0xc08ffffau},
                  {2900, 0xc0903f8eu}, {2901, 0xc0607f33u}, {3000, 0xc09043f1u}};
  for (const auto &e : expected) {
    EXPECT_EQ(bits(trace->at(e.index)), e.bits) << "sample " << e.index;
  }
  EXPECT_EQ(trace->at(3001), modTen(3001));

  // The fixture tells the groupings apart: both rewrites miss these bits.
  const auto input = traceOf(modTen);
  for (Arithmetic other : {Arithmetic::TextbookSquareSum, Arithmetic::DoubleSums}) {
    const std::vector<float> rewritten = referenceTrend(*input, 2900, 3000, other);
    EXPECT_NE(bits(rewritten[0]), expected[0].bits);
    EXPECT_NE(bits(rewritten[2999]), expected[5].bits);
  }
}

struct ReferenceCase {
  const char *name;
  float (*sample)(std::int32_t);
  std::int32_t fitCount;
  std::int32_t correctCount;
};

TEST(RemoveBaselineTrend, MatchesThePlainFitBitForBit) {
  const ReferenceCase cases[] = {
      {"mod ten, N 2900", modTen, 2900, 3000},
      {"thirds, N 2", sevenThirds, 2, kMaxSamples},
      {"thirds, full length", sevenThirds, kMaxSamples, kMaxSamples},
      {"ramp, N beyond K", wobblyRamp, 700, 100},
      {"ramp, K zero", wobblyRamp, 1000, 0},
      {"ramp, K negative", wobblyRamp, 1000, -4},
  };
  for (const ReferenceCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto trace = traceOf(c.sample);
    // Taken before the call below, which changes the trace in place.
    const std::vector<float> expected =
        referenceTrend(*trace, c.fitCount, c.correctCount, Arithmetic::AsBuilt);
    removeBaselineTrend(*trace, c.fitCount, c.correctCount);
    expectSameBits(*trace, expected);
    // A negative K counts as zero: K = −4 starts at sample 1, K = 100 at 101, and K = kMaxSamples
    // leaves nothing to check.
    for (std::int32_t i = std::max(c.correctCount, 0) + 1; i <= kMaxSamples; ++i) {
      ASSERT_EQ(bits(trace->at(i)), bits(c.sample(i))) << "untouched sample " << i;
    }
  }
}

TEST(RemoveBaselineTrend, RemovesALineInsideAndBeyondTheFit) {
  // Dyadic lines, so every sample lies exactly on the line; the residuals are
  // the fit's own rounding, which scales with the fit window's magnitude and
  // is extrapolated beyond it.
  const struct {
    float intercept;
    float slope;
  } lines[] = {{2.5f, 0.125f}, {-40.0f, 0.375f}, {1000.0f, -0.0625f}, {0.0f, -3.0f}};
  for (const auto &line : lines) {
    for (std::int32_t fitCount : {2, 3, 100, 1000}) {
      SCOPED_TRACE(testing::Message()
                   << line.intercept << " + " << line.slope << " i, N " << fitCount);
      auto trace = traceOf(
          [&](std::int32_t i) { return line.intercept + line.slope * static_cast<float>(i); });
      removeBaselineTrend(*trace, fitCount, kMaxSamples);
      // For 2.5 + 0.125 i and N = 100 this is 2.5 + 12.5 = 15; at sample 100 reach is 2, so the
      // bound is 3e-4.
      const float scale = std::fabs(line.intercept) + std::fabs(line.slope) * fitCount;
      for (std::int32_t i = 1; i <= kMaxSamples; ++i) {
        const float reach = 1.0f + static_cast<float>(i) / fitCount;
        ASSERT_LE(std::fabs(trace->at(i)), 1e-5f * scale * reach) << "sample " << i;
      }
    }
  }
}

TEST(RemoveBaselineTrend, ConstantTraceLeavesResidualsGrowingWithTheSample) {
  const struct {
    float level;
    std::int32_t fitCount;
  } cases[] = {{0.3f, 100}, {7.7f, 500}, {-2.2f, 1000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << ", N " << c.fitCount);
    auto trace = traceOf([&](std::int32_t) { return c.level; });
    removeBaselineTrend(*trace, c.fitCount, kMaxSamples);
    float largestInFit = 0.0f;
    for (std::int32_t i = 1; i <= c.fitCount; ++i) {
      largestInFit = std::max(largestInFit, std::fabs(trace->at(i)));
    }
    for (std::int32_t i = 1; i <= kMaxSamples; ++i) {
      // Grows with the distance from the fit: level 0.3 and N = 100 allow 1.2e-5 at sample 100.
      const float bound = std::fabs(c.level) * 2e-7f * static_cast<float>(c.fitCount + i);
      ASSERT_LE(std::fabs(trace->at(i)), bound) << "sample " << i;
    }
    // The slope's rounding dominates far out.
    EXPECT_GT(std::fabs(trace->at(kMaxSamples)), 10.0f * largestInFit);
  }
}

TEST(RemoveBaselineTrend, TwoSampleFitZeroesThem) {
  const struct {
    float first;
    float second;
  } pairs[] = {{0.3f, -1.7f}, {1000.0f, 1000.5f}, {-5.0f, 7.1f}, {1e-3f, 2e-3f}};
  for (const auto &p : pairs) {
    SCOPED_TRACE(testing::Message() << p.first << ", " << p.second);
    auto trace = traceOf([](std::int32_t) { return 0.0f; });
    trace->at(1) = p.first;
    trace->at(2) = p.second;
    removeBaselineTrend(*trace, 2, 2);
    // Both magnitudes count, since each sample enters a and b and so affects the other's residual.
    const float tolerance = 1e-6f * (std::fabs(p.first) + std::fabs(p.second));
    EXPECT_LE(std::fabs(trace->at(1)), tolerance);
    EXPECT_LE(std::fabs(trace->at(2)), tolerance);
  }
}

// Least squares makes the residuals sum to zero, both plainly and weighted by i. The checks sum in
// double so that they add little rounding of their own.
TEST(RemoveBaselineTrend, FullLengthFitLeavesZeroMeanAndSlope) {
  for (std::int32_t count : {50, 500, 2000}) {
    SCOPED_TRACE(testing::Message() << "N = K = " << count);
    auto trace = traceOf(wobblyRamp);
    double magnitude = 0.0;
    double weightedMagnitude = 0.0;
    for (std::int32_t i = 1; i <= count; ++i) {
      // Absolute values, because the ramp changes sign and a plain sum would shrink the tolerance.
      magnitude += std::fabs(trace->at(i));
      weightedMagnitude += std::fabs(trace->at(i)) * i;
    }
    removeBaselineTrend(*trace, count, count);
    double sum = 0.0;
    double weightedSum = 0.0;
    for (std::int32_t i = 1; i <= count; ++i) {
      sum += trace->at(i);
      weightedSum += static_cast<double>(trace->at(i)) * i;
    }
    EXPECT_LE(std::fabs(sum), 1e-5 * magnitude);
    EXPECT_LE(std::fabs(weightedSum), 1e-5 * weightedMagnitude);
    EXPECT_EQ(trace->at(count + 1), wobblyRamp(count + 1));
  }
}

} // namespace
} // namespace zk
