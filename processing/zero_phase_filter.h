// A Butterworth filter of four poles (low-pass, high-pass, or band-pass with
// four poles at each corner), designed by the bilinear transform with
// prewarped corners and run forward and then backward from rest, without
// padding: zero phase, so that arrivals stay where they are. In doubles; the
// storage of the forward passes is created once, at full capacity.
#pragma once

#include "processing/sample_storage.h"

#include <array>
#include <cstdint>
#include <span>

namespace zk {

enum class FilterKind : std::uint8_t { none, lowpass, highpass, bandpass };

// What is asked: the kind and its corners in Hz (`high` only for a band-pass).
struct FilterBand {
  FilterKind kind = FilterKind::none;
  double low = 0.0;  // the corner of a low-pass or high-pass, the lower one of a band-pass
  double high = 0.0; // the upper corner of a band-pass
};

inline constexpr int kButterworthPoles = 4;

// y = x + n1·x' + n2·x'' − a1·y' − a2·y'', the delayed terms one and two
// samples back; the numerator (1, n1, n2) is the kind's: (1, 2, 1) for a
// low-pass, (1, −2, 1) for a high-pass, (1, 0, −1) for a band-pass.
struct SecondOrderSection {
  double a1 = 0.0, a2 = 0.0;
};

// Two sections for a low-pass or high-pass, four for a band-pass, and the
// gain of their cascade, applied once to its output: so a section spends
// two multiplications on a sample rather than five.
struct ZeroPhaseFilter {
  FilterKind kind = FilterKind::none;
  std::array<SecondOrderSection, kButterworthPoles> sections{};
  int count = 0;
  double gain = 1.0;
};

// The corners below the Nyquist frequency 1 / (2 · samplingInterval), so that
// a filter can be designed for them: the first corner at or above it, or 0.
double cornerAtOrAboveNyquist(const FilterBand &band, double samplingInterval);

// The sections of `band` at `samplingInterval` s. Requires a kind other than
// none, 0 < low (< high for a band-pass), and no corner at or above Nyquist.
ZeroPhaseFilter designButterworth(const FilterBand &band, double samplingInterval);

// The forward pass that waits for its backward pass, and room for the next
// one in the same storage: the backward pass reads the waiting values from
// the last to the first, and the next pass writes its own from its first,
// from the other end of the storage and in the same direction, where the
// waiting values have been read or never were. So the waiting pass lies from
// the bottom and the next from the top, or the other way round.
struct ForwardPasses {
  std::array<double, kMaxSamples> values;
  std::size_t waiting = 0; // samples; 0 when none waits
  bool fromTop = false;    // its sample i in values[kMaxSamples - 1 - i], not values[i]
};

// One loop over two independent recurrences: the backward pass over the
// waiting forward pass into `filtered` (as long as it), and the forward pass
// over `samples` (at most kMaxSamples; none at the end), which then waits.
// Each pass runs from rest with the operations and order of a pass alone, so
// every bit is as if the passes ran one after the other; the processor
// overlaps the two chains.
void filterOverlapped(const ZeroPhaseFilter &filter, ForwardPasses &passes,
                      std::span<float> filtered, std::span<const float> samples);

} // namespace zk
