#include "processing/zero_phase_filter.h"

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

// Both passes of `Count` sections whose numerator is (1, N1, N2), each pass
// from rest in the transposed direct form, the gain applied to each pass's
// output. The constants let the sections' states stay in registers, and the
// product of y comes last, so that the next sample waits on one
// multiplication and one subtraction of each section.
template <int Count, int N1, int N2>
void runPasses(const ZeroPhaseFilter &filter, std::span<const float> samples,
               std::span<float> filtered, FilterScratch &scratch) {
  const std::array<SecondOrderSection, kButterworthPoles> sections = filter.sections;
  std::array<std::array<double, 2>, Count> state{};
  const auto step = [&](double x) {
    for (int s = 0; s < Count; ++s) {
      const SecondOrderSection &c = sections[s];
      const double y = x + state[s][0];
      state[s][0] = (N1 == 0 ? state[s][1] : N1 * x + state[s][1]) - c.a1 * y;
      state[s][1] = N2 * x - c.a2 * y;
      x = y;
    }
    return x * filter.gain;
  };
  for (std::size_t i = 0; i < samples.size(); ++i)
    scratch.forward[i] = step(samples[i]);
  state = {};
  for (std::size_t i = samples.size(); i-- > 0;)
    filtered[i] = static_cast<float>(step(scratch.forward[i]));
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
