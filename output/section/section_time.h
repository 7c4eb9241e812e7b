// The record section's time and scale arithmetic: where a trace's samples lie
// on the time axis, which of them a time window keeps, the axis itself and
// the weights of distance scaling. Pure functions of the listing, the options
// and the traces seen.
#pragma once

#include "output/output_listing.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"
#include "output/section/section_options.h"

#include <cstdint>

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

// The listing's own time axis, from its start over the kept samples.
Axis listingTime(const OutputListing &listing);

// The time axis: the window where one is given, its open ends (or the whole
// axis without one) from the extent of the drawn samples; that extent is the
// listing's time span unless a reduction moves each trace by its own shift.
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

// The largest finite weighted magnitude of the traces drawn, 0 without one:
// the reference of one scale for the whole section.
double referenceMagnitude(const SectionOptions &options, const SectionTraces &traces);

} // namespace zk
