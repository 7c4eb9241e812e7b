#include "output/section/section_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {

double reductionShift(const SectionOptions &options, float distance) {
  return options.reduction > 0.0 ? std::fabs(static_cast<double>(distance)) / options.reduction
                                 : 0.0;
}

double sampleTime(const OutputListing &listing, std::int32_t index, double shift) {
  const double offset = index == 0 ? 0.0 : index * static_cast<double>(listing.samplingInterval);
  return listing.startTime + offset - shift;
}

bool placedByTime(const SectionOptions &options) {
  return options.reduction > 0.0 || options.time.given();
}

double distanceWeight(const SectionOptions &options, float distance) {
  if (options.scale != SectionScale::distance)
    return 1.0;
  return std::pow(std::fabs(static_cast<double>(distance)), options.exponent);
}

Axis listingTime(const OutputListing &listing) {
  return timeAxis(listing.startTime, listing.samplingInterval, listing.keptSamples);
}

Axis sectionTimeAxis(const OutputListing &listing, const SectionOptions &options,
                     const SectionTraces &traces) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  Axis extent = listingTime(listing);
  if (options.reduction > 0.0) {
    double low = kInfinity;
    double high = -kInfinity;
    for (int k = 0; k < traces.counts.drawn; ++k) {
      if (traces.sampleCounts[k] == 0)
        continue;
      const double shift = reductionShift(options, traces.distances[k]);
      const double a = sampleTime(listing, traces.firstSamples[k], shift);
      const double b =
          sampleTime(listing, traces.firstSamples[k] + traces.sampleCounts[k] - 1, shift);
      low = std::min({low, a, b});
      high = std::max({high, a, b});
    }
    if (low <= high)
      extent = listing.samplingInterval < 0.0f ? Axis{high, low} : Axis{low, high};
  }
  if (!options.time.given())
    return extent;
  const double low =
      std::isfinite(options.time.from) ? options.time.from : std::min(extent.from, extent.to);
  const double high =
      std::isfinite(options.time.to) ? options.time.to : std::max(extent.from, extent.to);
  return {low, high};
}

SampleRun samplesInWindow(const OutputListing &listing, const SectionOptions &options,
                          float distance) {
  const std::int32_t kept = listing.keptSamples;
  if (!options.time.given())
    return {0, kept};
  // Found from both ends.
  const double shift = reductionShift(options, distance);
  const auto inside = [&](std::int32_t i) {
    const double t = sampleTime(listing, i, shift);
    return t >= options.time.from && t <= options.time.to;
  };
  std::int32_t first = 0;
  while (first < kept && !inside(first))
    ++first;
  std::int32_t last = kept - 1;
  while (last > first && !inside(last))
    --last;
  if (first >= kept)
    return {0, 0};
  return {first, last - first + 1};
}

double referenceMagnitude(const SectionOptions &options, const SectionTraces &traces) {
  double reference = 0.0;
  for (int k = 0; k < traces.counts.drawn; ++k) {
    const double weight = distanceWeight(options, traces.distances[k]);
    for (const float magnitude : traces.magnitudes[k])
      if (std::isfinite(weight * magnitude))
        reference = std::max(reference, weight * magnitude);
  }
  return reference;
}

} // namespace zk
