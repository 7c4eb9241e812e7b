// The record section's time and scale arithmetic: where a trace's samples lie
// on the time axis, which of them a time window keeps, the axis itself and
// the weights of distance scaling. Pure functions of the listing, the options
// and the traces seen.
#pragma once

#include "output/output_listing.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"
#include "output/section/section_options.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zk {

// The seconds every sample of a trace at `distance` moves left on the axis.
double reductionShift(const SectionOptions &options, float distance);

// The time of sample `index` of a trace shifted by `shift`, on the axis.
// The first sample is at the start time even where a lone sample leaves the
// interval undefined (0 s over 0 steps).
double sampleTime(const OutputListing &listing, std::int32_t index, double shift);

// Whether the samples are placed by their times on the axis: with a
// reduction or a time window; otherwise they span the panel as in the
// listing's own picture.
bool placedByTime(const SectionOptions &options);

// The multiplier of a trace's amplitudes under the scale mode.
double distanceWeight(const SectionOptions &options, float distance);

// Whether |x|^K is finite and defined at `distance` (not at 0 for K < 0, nor
// at an infinite distance for K > 0, nor at NaN); always under the other modes.
bool weighable(const SectionOptions &options, float distance);

// The listing's own time axis, from its start over the kept samples.
Axis listingTime(const OutputListing &listing);

// The time axis: the window where one is given, its open ends (or the whole
// axis without one) from the extent of the drawn samples; that extent is the
// listing's time span unless a reduction moves each trace by its own shift.
// A given end beyond that extent on the open side keeps the axis forward,
// over the extent's length from that end.
Axis sectionTimeAxis(const OutputListing &listing, const SectionOptions &options,
                     const SectionTraces &traces);

// The samples of a trace at `distance` within the time window: one run, as
// the times are monotonic; all the kept samples without a window, none (from
// 0) when no sample lies in it.
struct SampleRun {
  std::int32_t first = 0;
  std::int32_t count = 0;
};
SampleRun samplesInWindow(const OutputListing &listing, const SectionOptions &options,
                          float distance);

// The largest weighted magnitude of the weighable traces drawn, 0 without
// one: the reference of one scale for the whole section. Where a weight or
// its product with a magnitude lies beyond the doubles (|x|^400), the
// reference is the largest natural logarithm of those products instead.
SectionReference sectionReference(const SectionOptions &options, const SectionTraces &traces);

// Drawn trace `k`'s amplitudes in panel `panel` are multiplied by weight /
// reference (none where the reference is 0): its weight against the
// section's reference, or, under the trace mode and for a trace that cannot
// be weighted, 1 against its own largest magnitude.
struct TraceScale {
  double weight = 1.0;
  double reference = 0.0;
};
TraceScale traceScale(const SectionOptions &options, const SectionReference &reference,
                      const SectionTraces &traces, int k, int panel);

// The drawn traces that cannot be weighted: how many, and the first few.
inline constexpr int kNamedUnweighted = 3;
struct UnweightedTraces {
  int count = 0;
  std::array<int, kNamedUnweighted> numbers{};
  std::array<float, kNamedUnweighted> distances{};
};
UnweightedTraces unweightedTraces(const SectionOptions &options, const SectionTraces &traces);

// A time of the listing's header to its own decimals: a whole number of
// ten-thousandths of a second, where its field holds no finer digit and at
// most 13 digits in all.
struct HeaderTime {
  bool exact = false;
  std::int64_t tenThousandths = 0;
};
HeaderTime headerTime(std::string_view field);

// The header's start and end times and the last kept sample's time as text,
// from the header's fields: the kept end rounded to four decimals, as the
// listing writes its sample times. Where a field is not exact, the float
// read from it, to the seven digits a float holds.
ListingTimes listingTimes(const OutputListing &listing);

} // namespace zk
