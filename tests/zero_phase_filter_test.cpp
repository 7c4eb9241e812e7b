#include "processing/zero_phase_filter.h"

#include "zero_phase_filter_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace zk {
namespace {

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
  const auto scratch = std::make_unique<FilterScratch>();
  double largestRelative = 0.0; // of a difference to the case's largest output
  double largestSteps = 0.0;    // in float steps, of the samples not cancelled to nearly 0
  for (const filter_cases::Case &c : filter_cases::kCases) {
    SCOPED_TRACE(c.name);
    const ZeroPhaseFilter filter = designButterworth(c.band, c.samplingInterval);
    ASSERT_EQ(filter.count, c.band.kind == FilterKind::bandpass ? 4 : 2);
    std::vector<float> got(c.input.size());
    filterZeroPhase(filter, c.input, got, *scratch);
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

// The same float, bit for bit, or both NaN: IEEE 754 leaves the sign and
// payload of a NaN that arithmetic gives to the implementation, and the
// compiler is free to swap the operands of a sum or product, which decides
// the NaN that comes out (the cascade below, built apart from the converter's,
// differs from it in those bits alone).
bool sameBits(float got, float expected) {
  return std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(expected) ||
         (std::isnan(got) && std::isnan(expected));
}

// The cascade as written first, one section after the other for each sample:
// the passes must give its every bit, since they are the same operations in
// the same order per section, only run skewed across the cascade.
template <int N1, int N2>
void straightforwardPasses(const ZeroPhaseFilter &filter, std::span<const float> samples,
                           std::span<float> filtered) {
  std::vector<std::array<double, 2>> state(filter.count);
  const auto step = [&](double x) {
    for (int s = 0; s < filter.count; ++s) {
      const SecondOrderSection &c = filter.sections[s];
      const double y = x + state[s][0];
      state[s][0] = (N1 == 0 ? state[s][1] : N1 * x + state[s][1]) - c.a1 * y;
      state[s][1] = N2 * x - c.a2 * y;
      x = y;
    }
    return x * filter.gain;
  };
  std::vector<double> forward(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    forward[i] = step(samples[i]);
  std::fill(state.begin(), state.end(), std::array<double, 2>{});
  for (std::size_t i = samples.size(); i-- > 0;)
    filtered[i] = static_cast<float>(step(forward[i]));
}

void straightforwardZeroPhase(const ZeroPhaseFilter &filter, std::span<const float> samples,
                              std::span<float> filtered) {
  switch (filter.kind) {
  case FilterKind::lowpass:
    return straightforwardPasses<2, 1>(filter, samples, filtered);
  case FilterKind::highpass:
    return straightforwardPasses<-2, 1>(filter, samples, filtered);
  case FilterKind::bandpass:
    return straightforwardPasses<0, -1>(filter, samples, filtered);
  case FilterKind::none:
    break;
  }
  FAIL() << "no filter";
}

// Every length from none to well past the cascade's (the skewed passes' start
// and end overlap below it), and long ones, of every kind, on signals that
// keep all the bits busy: noise over many magnitudes, a step, the largest
// floats (which overflow the output), subnormals, zeros whose sign only the start
// from rest decides, and a NaN
// or an infinity in the middle, which must spread exactly as before.
TEST(ZeroPhaseFilter, SkewedPassesGiveTheCascadesEveryBit) {
  const auto scratch = std::make_unique<FilterScratch>();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    FilterBand band;
    double interval;
  } filters[] = {
      {{FilterKind::lowpass, 2.0}, 0.01},         {{FilterKind::lowpass, 24.0}, 0.02},
      {{FilterKind::highpass, 0.05}, 0.01},       {{FilterKind::highpass, 20.0}, 0.02},
      {{FilterKind::bandpass, 0.5, 5.0}, 0.01},   {{FilterKind::bandpass, 0.01, 0.02}, 0.2},
      {{FilterKind::bandpass, 10.0, 24.9}, 0.02},
  };
  const struct {
    const char *name;
    float (*sample)(std::size_t i, std::size_t size);
  } signals[] = {
      {"noise",
       [](std::size_t i, std::size_t) {
         const std::uint32_t bits = static_cast<std::uint32_t>(i) * 2654435761u + 12345u;
         return std::ldexp(static_cast<float>(bits >> 8) - 8388608.0f, -static_cast<int>(i % 40));
       }},
      {"step", [](std::size_t i, std::size_t size) { return i < size / 2 ? -1.0f : 3.0f; }},
      {"largest",
       [](std::size_t i, std::size_t) {
         return i % 3 == 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
       }},
      {"subnormal",
       [](std::size_t i, std::size_t) {
         return std::numeric_limits<float>::denorm_min() * static_cast<float>(i % 5) - 1e-38f;
       }},
      {"signed zeros", [](std::size_t i, std::size_t) { return i % 4 == 3 ? 0.0f : -0.0f; }},
      {"NaN", [](std::size_t i, std::size_t size) { return i == size / 2 ? kNaN : 1.0f; }},
      {"infinity", [](std::size_t i, std::size_t size) { return i == size / 2 ? -kInf : 0.5f; }},
  };
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 40; ++size)
    sizes.push_back(size);
  for (const std::size_t size : {255, 256, 1001, 8192, static_cast<int>(kMaxSamples)})
    sizes.push_back(size);
  for (const auto &f : filters) {
    const ZeroPhaseFilter filter = designButterworth(f.band, f.interval);
    for (const auto &signal : signals) {
      for (const std::size_t size : sizes) {
        std::vector<float> samples(size), got(size), expected(size);
        for (std::size_t i = 0; i < size; ++i)
          samples[i] = signal.sample(i, size);
        filterZeroPhase(filter, samples, got, *scratch);
        straightforwardZeroPhase(filter, samples, expected);
        for (std::size_t i = 0; i < size; ++i)
          ASSERT_TRUE(sameBits(got[i], expected[i]))
              << signal.name << " of " << size << " samples, sample " << i << ": " << got[i]
              << " for " << expected[i] << ", " << f.band.low << " " << f.band.high << " Hz at "
              << f.interval << " s";
      }
    }
  }
}

// The forward pass alone would move a pulse later; forward and backward keep
// an even pulse even, its peak in its own sample (with room on either side
// for the ringing to die away before the trace's ends cut it).
TEST(ZeroPhaseFilter, KeepsAnEvenPulseEvenAroundItsSample) {
  const auto scratch = std::make_unique<FilterScratch>();
  constexpr int kMiddle = 2000;
  std::vector<float> pulse(2 * kMiddle + 1, 0.0f);
  for (int k = -3; k <= 3; ++k)
    pulse[kMiddle + k] = static_cast<float>(4 - std::abs(k));
  for (const FilterBand band :
       {FilterBand{FilterKind::lowpass, 2.0}, FilterBand{FilterKind::bandpass, 1.0, 5.0}}) {
    std::vector<float> out(pulse.size());
    filterZeroPhase(designButterworth(band, 0.01), pulse, out, *scratch);
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), kMiddle);
    for (int k = 1; k < 300; ++k)
      EXPECT_NEAR(out[kMiddle - k], out[kMiddle + k], 1e-5f * out[kMiddle]) << k;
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
