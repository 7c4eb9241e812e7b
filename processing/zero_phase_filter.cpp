#include "processing/zero_phase_filter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace zk {
namespace {

using Complex = std::complex<double>;

// The bilinear transform s = 2 (z − 1) / (z + 1), time in samples.
constexpr double kBilinear = 2.0;

// The analog corner whose image under the bilinear transform is `frequency`
// Hz at `samplingInterval` s: prewarped, in radians per sample.
double prewarped(double frequency, double samplingInterval) {
  return kBilinear * std::tan(std::numbers::pi * frequency * samplingInterval);
}

// The poles of the analog Butterworth low-pass of unit corner in the upper
// half plane, −cos(πm/8) + i·sin(πm/8) for m = 1, 3: one of each conjugate
// pair, which a section takes whole. The more damped one comes first, so that the
// sharper resonance sees a signal already smoothed.
std::array<Complex, 2> prototypePoles() {
  const auto pole = [](int m) {
    const double angle = std::numbers::pi * m / (2.0 * kButterworthPoles);
    return Complex(-std::cos(angle), std::sin(angle));
  };
  return {pole(1), pole(3)};
}

// The section of analog pole pair q, q̄; its gain `analogGain` times
// (K − zeros) / (K − q)(K − q̄) follows the poles through the transform,
// as does the whole filter's, and goes into the cascade's.
SecondOrderSection digitalSection(Complex pole, double analogGain, double &gain) {
  const Complex digital = (kBilinear + pole) / (kBilinear - pole);
  gain *= analogGain / std::norm(kBilinear - pole);
  return {-2.0 * digital.real(), std::norm(digital)};
}

} // namespace

double cornerAtOrAboveNyquist(const FilterBand &band, double samplingInterval) {
  const double nyquist = 0.5 / samplingInterval;
  // Written so that a NaN Nyquist frequency counts as below every corner.
  if (!(band.low < nyquist))
    return band.low;
  if (band.kind == FilterKind::bandpass && !(band.high < nyquist))
    return band.high;
  return 0.0;
}

ZeroPhaseFilter designButterworth(const FilterBand &band, double samplingInterval) {
  assert(band.kind != FilterKind::none && band.low > 0.0);
  assert(cornerAtOrAboveNyquist(band, samplingInterval) == 0.0);
  ZeroPhaseFilter filter;
  filter.kind = band.kind;
  const double low = prewarped(band.low, samplingInterval);
  switch (band.kind) {
  case FilterKind::lowpass:
    // Zeros at z = −1 (the analog zeros at infinity); unit gain at 0 Hz.
    for (const Complex pole : prototypePoles())
      filter.sections[filter.count++] = digitalSection(low * pole, low * low, filter.gain);
    break;
  case FilterKind::highpass:
    // s → ω/s maps the prototype's poles onto their conjugates, so the same
    // poles serve, with the zeros at s = 0, z = 1.
    for (const Complex pole : prototypePoles())
      filter.sections[filter.count++] =
          digitalSection(low * pole, kBilinear * kBilinear, filter.gain);
    break;
  case FilterKind::bandpass: {
    // s → (s² + ω0²) / (s·width): each prototype pole p gives the two roots of
    // s² − p·width·s + ω0², and each section one zero at s = 0 and one at
    // infinity (z = 1 and z = −1).
    const double high = prewarped(band.high, samplingInterval);
    const double width = high - low;
    const double centreSquared = low * high;
    for (const Complex pole : prototypePoles()) {
      const Complex half = pole * (width / 2.0);
      const Complex root = std::sqrt(half * half - centreSquared);
      for (const Complex analog : {half + root, half - root})
        filter.sections[filter.count++] = digitalSection(analog, width * kBilinear, filter.gain);
    }
    break;
  }
  case FilterKind::none:
    break;
  }
  return filter;
}

namespace {

// One value of each of `Count` sections, section k in lane k.
template <int Count> struct LaneTypes;
template <> struct LaneTypes<2> {
  using Values = double __attribute__((vector_size(2 * sizeof(double))));
};
template <> struct LaneTypes<4> {
  using Values = double __attribute__((vector_size(4 * sizeof(double))));
};
template <int Count> using Lanes = typename LaneTypes<Count>::Values;

// One pass of `Count` sections whose numerator is (1, N1, N2) over `size`
// samples, `input(i)` the i-th taken and `output(i, y)` the i-th given, from
// rest in the transposed direct form, the gain applied to the output.
// Each sample is a chain through every section, and each section waits on its
// own previous output: run one after the other, a sample would wait on the
// whole cascade. So the cascade is skewed: at step i section k takes sample
// i − k, the output of section k − 1 one step earlier, and the sections'
// recurrences, independent within a step, run side by side in the lanes of one
// vector, each with the operations and order of its own. In the first Count −
// 1 steps the sections that have no sample yet are held at rest; in the last
// Count − 1 section 0 takes zeros, whose outputs only the sections already
// done see.
template <int Count, int N1, int N2, class Input, class Output>
void runPass(const ZeroPhaseFilter &filter, std::size_t size, Input input, Output output) {
  if (size == 0)
    return;
  Lanes<Count> a1, a2;
  for (int s = 0; s < Count; ++s) {
    a1[s] = filter.sections[s].a1;
    a2[s] = filter.sections[s].a2;
  }
  constexpr double n1 = N1, n2 = N2;
  Lanes<Count> y{}, state0{}, state1{};
  const auto step = [&](double x) {
    // Section 0 takes x, each later one the output of the one before it.
    Lanes<Count> in;
    in[0] = x;
    for (int s = 1; s < Count; ++s)
      in[s] = y[s - 1];
    y = in + state0;
    state0 = (N1 == 0 ? state1 : n1 * in + state1) - a1 * y;
    state1 = n2 * in - a2 * y;
  };
  constexpr std::size_t lag = Count - 1;
  for (std::size_t i = 0; i < lag; ++i) {
    step(i < size ? input(i) : 0.0);
    for (std::size_t s = i + 1; s < Count; ++s)
      state0[s] = state1[s] = 0.0;
  }
  for (std::size_t i = lag; i < size; ++i) {
    step(input(i));
    output(i - lag, y[Count - 1] * filter.gain);
  }
  for (std::size_t i = std::max(size, lag); i < size + lag; ++i) {
    step(0.0);
    output(i - lag, y[Count - 1] * filter.gain);
  }
}

// Both passes, the forward one kept in `scratch` for the backward one.
template <int Count, int N1, int N2>
void runPasses(const ZeroPhaseFilter &filter, std::span<const float> samples,
               std::span<float> filtered, FilterScratch &scratch) {
  const std::size_t size = samples.size();
  runPass<Count, N1, N2>(
      filter, size, [&](std::size_t i) { return static_cast<double>(samples[i]); },
      [&](std::size_t i, double y) { scratch.forward[i] = y; });
  runPass<Count, N1, N2>(
      filter, size, [&](std::size_t i) { return scratch.forward[size - 1 - i]; },
      [&](std::size_t i, double y) { filtered[size - 1 - i] = static_cast<float>(y); });
}

} // namespace

void filterZeroPhase(const ZeroPhaseFilter &filter, std::span<const float> samples,
                     std::span<float> filtered, FilterScratch &scratch) {
  assert(samples.size() == filtered.size() && samples.size() <= scratch.forward.size());
  switch (filter.kind) {
  case FilterKind::lowpass:
    return runPasses<2, 2, 1>(filter, samples, filtered, scratch);
  case FilterKind::highpass:
    return runPasses<2, -2, 1>(filter, samples, filtered, scratch);
  case FilterKind::bandpass:
    return runPasses<4, 0, -1>(filter, samples, filtered, scratch);
  case FilterKind::none:
    break;
  }
  assert(false && "a filter designed by designButterworth");
}

} // namespace zk
