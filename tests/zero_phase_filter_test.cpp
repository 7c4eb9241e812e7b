#include "processing/zero_phase_filter.h"

#include "zero_phase_filter_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace zk {
namespace {

// Both passes of `samples` with nothing beside them.
std::vector<float> zeroPhase(const ZeroPhaseFilter &filter, std::span<const float> samples) {
  const auto passes = std::make_unique<ForwardPasses>();
  std::vector<float> filtered(samples.size());
  filterOverlapped(filter, *passes, {}, samples);
  filterOverlapped(filter, *passes, filtered, {});
  return filtered;
}

// The spacing of floats at |value|: one float rounding step there.
double floatStep(double value) {
  const float magnitude = std::abs(static_cast<float>(value));
  return std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
}

// Every case of the SciPy table, designed and run here: each sample within
// one float rounding step of SciPy's doubles, or, where a value has been
// cancelled down to far below the signal, within the doubles' own rounding
// of it (2^-44 of the largest output: the filter's cascade of four sections,
// twice, leaves a few hundred double roundings at most in any sample).
TEST(ZeroPhaseFilter, MatchesSciPyToFloatRounding) {
  double largestRelative = 0.0; // of a difference to the case's largest output
  double largestSteps = 0.0;    // in float steps, of the samples not cancelled to nearly 0
  for (const filter_cases::Case &c : filter_cases::kCases) {
    SCOPED_TRACE(c.name);
    const ZeroPhaseFilter filter = designButterworth(c.band, c.samplingInterval);
    ASSERT_EQ(filter.count, c.band.kind == FilterKind::bandpass ? 4 : 2);
    const std::vector<float> got = zeroPhase(filter, c.input);
    double peak = 0.0;
    for (const double y : c.output)
      peak = std::max(peak, std::abs(y));
    for (std::size_t i = 0; i < got.size(); ++i) {
      const double difference = std::abs(got[i] - c.output[i]);
      const double step = std::max(floatStep(c.output[i]), std::ldexp(peak, -44));
      EXPECT_LE(difference, step) << "sample " << i << ": " << got[i] << " for " << c.output[i];
      largestRelative = std::max(largestRelative, difference / peak);
      if (std::abs(c.output[i]) > 1e-6 * peak)
        largestSteps = std::max(largestSteps, difference / floatStep(c.output[i]));
    }
  }
  std::printf(
      "largest difference from SciPy: %.3g of the peak; %.3g float steps above 1e-6 of it\n",
      largestRelative, largestSteps);
}

// The forward pass alone would move a pulse later; forward and backward keep
// an even pulse even, its peak in its own sample (with room on either side
// for the ringing to die away before the trace's ends cut it).
TEST(ZeroPhaseFilter, KeepsAnEvenPulseEvenAroundItsSample) {
  constexpr int kMiddle = 2000;
  std::vector<float> pulse(2 * kMiddle + 1, 0.0f);
  for (int k = -3; k <= 3; ++k)
    pulse[kMiddle + k] = static_cast<float>(4 - std::abs(k));
  for (const FilterBand band :
       {FilterBand{FilterKind::lowpass, 2.0}, FilterBand{FilterKind::bandpass, 1.0, 5.0}}) {
    const std::vector<float> out = zeroPhase(designButterworth(band, 0.01), pulse);
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), kMiddle);
    for (int k = 1; k < 300; ++k)
      EXPECT_NEAR(out[kMiddle - k], out[kMiddle + k], 1e-5f * out[kMiddle]) << k;
  }
}

// Components filtered one after another in one storage, each backward pass
// beside the next forward pass, of any length up to the capacity, either
// longer, from the bottom and from the top: each comes out bit for bit as it
// does alone, and a sample that is not finite stays in its own component.
TEST(ZeroPhaseFilter, PassesSideBySideGiveTheBitsOfPassesAlone) {
  constexpr std::size_t kFull = kMaxSamples;
  const std::size_t lengths[] = {300, 300, 301, 300, 1, 500, 0, 7, kFull, kFull, kFull - 1, 2};
  constexpr std::size_t kInfinite = 3; // the component with an infinite sample
  // A NaN's sign and payload follow the processor's rules for which operand
  // a NaN result takes (aarch64's differ from x86-64's), and the picture
  // draws every NaN as a gap: any NaN matches any other.
  const auto sameBits = [](const std::vector<float> &a, const std::vector<float> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) {
      return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y) ||
             (std::isnan(x) && std::isnan(y));
    });
  };
  for (const FilterBand band :
       {FilterBand{FilterKind::lowpass, 2.0}, FilterBand{FilterKind::highpass, 1.0},
        FilterBand{FilterKind::bandpass, 0.5, 5.0}}) {
    const ZeroPhaseFilter filter = designButterworth(band, 0.01);
    const auto passes = std::make_unique<ForwardPasses>();
    std::vector<std::vector<float>> components;
    for (std::size_t c = 0; c <= std::size(lengths); ++c) {
      std::vector<float> samples(c < std::size(lengths) ? lengths[c] : 0);
      for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin((0.05 + 0.07 * c) * i) + 0.3);
      if (c == kInfinite)
        samples[samples.size() / 2] = std::numeric_limits<float>::infinity();
      std::vector<float> filtered(passes->waiting);
      filterOverlapped(filter, *passes, filtered, samples);
      if (c > 0) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(band.kind) << ": component " << c - 1
                                        << " of " << filtered.size() << " samples");
        EXPECT_TRUE(sameBits(filtered, zeroPhase(filter, components.back())));
        EXPECT_EQ(
            std::all_of(filtered.begin(), filtered.end(), [](float y) { return std::isfinite(y); }),
            c - 1 != kInfinite);
      }
      components.push_back(std::move(samples));
    }
  }
}

TEST(ZeroPhaseFilter, CornerAtOrAboveNyquist) {
  struct Row {
    FilterBand band;
    double interval;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {{FilterKind::lowpass, 24.99}, 0.02, 0.0},
      {{FilterKind::lowpass, 25.0}, 0.02, 25.0}, // at Nyquist
      {{FilterKind::highpass, 30.0}, 0.02, 30.0},
      {{FilterKind::bandpass, 1.0, 24.0}, 0.02, 0.0},
      {{FilterKind::bandpass, 1.0, 25.0}, 0.02, 25.0},  // the upper corner
      {{FilterKind::bandpass, 26.0, 30.0}, 0.02, 26.0}, // the lower one first
      {{FilterKind::lowpass, 1.0}, nan, 1.0},           // one sample: no interval
      {{FilterKind::lowpass, 1.0}, -0.01, 1.0},         // time running backwards
      {{FilterKind::lowpass, 1.0}, std::numeric_limits<double>::infinity(), 1.0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(cornerAtOrAboveNyquist(row.band, row.interval), row.expected)
        << row.band.low << " " << row.band.high << " at " << row.interval;
}

} // namespace
} // namespace zk
