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

// One value of each of the two passes: the backward one in lane 0, the
// forward one in lane 1.
using PassLanes = double __attribute__((vector_size(2 * sizeof(double))));

// Both recurrences of `Count` sections whose numerator is (1, N1, N2), each
// from rest in the transposed direct form, the gain applied to each pass's
// output, side by side in the lanes of one vector: each lane has the
// operations and order of a pass alone, and no lane waits on the other. The
// constants let the sections' states stay in registers, and the product of y
// comes last, so that the next sample waits on one multiplication and one
// subtraction of each section.
template <int Count, int N1, int N2>
void runOverlapped(const ZeroPhaseFilter &filter, ForwardPasses &passes, std::span<float> filtered,
                   std::span<const float> samples) {
  std::array<PassLanes, Count> a1;
  std::array<PassLanes, Count> a2;
  for (int s = 0; s < Count; ++s) {
    a1[s] = PassLanes{} + filter.sections[s].a1;
    a2[s] = PassLanes{} + filter.sections[s].a2;
  }
  const PassLanes gain = PassLanes{} + filter.gain;
  constexpr double n1 = N1, n2 = N2;
  std::array<std::array<PassLanes, 2>, Count> state{};
  const auto step = [&](PassLanes x) {
    for (int s = 0; s < Count; ++s) {
      const PassLanes y = x + state[s][0];
      state[s][0] = (N1 == 0 ? state[s][1] : n1 * x + state[s][1]) - a1[s] * y;
      state[s][1] = n2 * x - a2[s] * y;
      x = y;
    }
    return x * gain;
  };
  // The waiting pass is read from its last sample and the next one written
  // from its first, both upwards when the waiting one lies from the top
  // (from kMaxSamples - waiting) and the next from the bottom, both
  // downwards the other way round: each write lands where the waiting values
  // have been read or never were.
  double *values = passes.values.data();
  constexpr std::ptrdiff_t kTop = kMaxSamples - 1;
  const std::ptrdiff_t waiting = static_cast<std::ptrdiff_t>(passes.waiting);
  const std::ptrdiff_t direction = passes.fromTop ? 1 : -1;
  std::ptrdiff_t read = passes.fromTop ? kTop + 1 - waiting : waiting - 1;
  std::ptrdiff_t write = passes.fromTop ? 0 : kTop;
  const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(samples.size());
  // Side by side while both last, then whichever is longer alone, the other
  // lane held at rest on zeros.
  const std::ptrdiff_t both = std::min(waiting, next);
  std::ptrdiff_t i = 0;
  for (; i < both; ++i, read += direction, write += direction) {
    const PassLanes y = step(PassLanes{values[read], samples[i]});
    filtered[waiting - 1 - i] = static_cast<float>(y[0]);
    values[write] = y[1];
  }
  const int idle = waiting > next ? 1 : 0;
  for (std::array<PassLanes, 2> &sectionState : state)
    sectionState[0][idle] = sectionState[1][idle] = 0.0;
  for (std::ptrdiff_t k = i; k < next; ++k, write += direction)
    values[write] = step(PassLanes{0.0, samples[k]})[1];
  for (std::ptrdiff_t k = i; k < waiting; ++k, read += direction)
    filtered[waiting - 1 - k] = static_cast<float>(step(PassLanes{values[read], 0.0})[0]);
  passes.waiting = samples.size();
  passes.fromTop = !passes.fromTop;
}

} // namespace

void filterOverlapped(const ZeroPhaseFilter &filter, ForwardPasses &passes,
                      std::span<float> filtered, std::span<const float> samples) {
  assert(filtered.size() == passes.waiting && samples.size() <= passes.values.size());
  switch (filter.kind) {
  case FilterKind::lowpass:
    return runOverlapped<2, 2, 1>(filter, passes, filtered, samples);
  case FilterKind::highpass:
    return runOverlapped<2, -2, 1>(filter, passes, filtered, samples);
  case FilterKind::bandpass:
    return runOverlapped<4, 0, -1>(filter, passes, filtered, samples);
  case FilterKind::none:
    break;
  }
  assert(false && "a filter designed by designButterworth");
}

} // namespace zk
