#include "output/section/section_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace zk {
namespace {

// Non-finite distances sort after all others (minus infinity before them).
int distanceRank(float distance) {
  if (std::isfinite(distance))
    return 1;
  return distance < 0 ? 0 : 2;
}

// The baseline a distance asks for: its place on the axis; the middle of an
// axis without length; an end for an infinite or undefined distance.
double idealRow(const Axis &axis, const SectionPlacement &place, float distance) {
  switch (distanceRank(distance)) {
  case 0:
    return place.top;
  case 2:
    return place.bottom;
  }
  if (!axis.spans())
    return (place.top + place.bottom) / 2.0;
  return place.top + (distance - axis.from) / (axis.to - axis.from) * (place.bottom - place.top);
}

// The start of an axis without length as it reads: the shortest digits of
// the float nearest it, as the listing's times and distances are floats;
// beyond the floats (a window's end) the double's, never "inf".
NumberText loneTickText(double value) {
  const auto single = static_cast<float>(value);
  return std::isfinite(single) ? shortestText(single) : shortestText(value);
}

} // namespace

double panelLeft(int panel) {
  return kSectionLeft + panel * (kPanelWidth + kPanelGap);
}

double sectionWidth(int panels) {
  return kSectionLeft + panels * kPanelWidth + (panels - 1) * kPanelGap + kLabelRoom;
}

bool Axis::spans() const {
  return std::isfinite(to - from) && to != from;
}

AxisTicks ticksOf(const Axis &axis) {
  AxisTicks ticks;
  const auto add = [&](double place, const NumberText &label) {
    ticks.places[ticks.count] = place;
    ticks.labels[ticks.count++] = label;
    ticks.widestLabel = std::max(ticks.widestLabel, label.size);
  };
  if (!axis.spans()) {
    if (std::isfinite(axis.from))
      add(0.5, loneTickText(axis.from));
    return ticks;
  }
  const double low = std::min(axis.from, axis.to);
  const double high = std::max(axis.from, axis.to);
  const double raw = (high - low) / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / power;
  const double step = (scaled < 1.5 ? 1.0 : scaled < 3.5 ? 2.0 : scaled < 7.5 ? 5.0 : 10.0) * power;
  const double first = std::ceil(low / step);
  const double last = std::floor(high / step);
  // Far from zero a step can be lost in the rounding of its multiples, and a
  // tiny span can make the step underflow: no ticks then.
  if (!(step > 0.0) || !(last >= first) || !(last - first < kMostTicks))
    return ticks;
  const int lastDigit = static_cast<int>(std::floor(std::log10(step)));
  for (int i = 0; i <= static_cast<int>(last - first); ++i) {
    const double value = (first + i) * step + 0.0; // no "-0"
    const int firstDigit =
        static_cast<int>(std::floor(std::log10(std::max(std::fabs(value), step))));
    const double place = (value - axis.from) / (axis.to - axis.from);
    // Whole numbers in full while %g keeps them so (below 1e17); beyond, only
    // the digits down to the step's, which tell neighbours apart.
    const int digits =
        firstDigit < 17 ? std::max(firstDigit - lastDigit, firstDigit) : firstDigit - lastDigit;
    if (place >= 0.0 && place <= 1.0)
      add(place, generalText(value, std::clamp(digits + 1, 1, 17)));
  }
  return ticks;
}

int labelStride(const AxisTicks &ticks, double length) {
  // An axis may run backwards: the places then fall.
  const double tickRoom =
      ticks.count > 1 ? std::fabs(ticks.places[1] - ticks.places[0]) * length : length;
  int stride = 1;
  while (stride < ticks.count && stride * tickRoom < kCharacterWidth * ticks.widestLabel + 8.0)
    ++stride;
  return stride;
}

Axis timeAxis(float start, float interval, std::int32_t samples) {
  if (samples <= 1)
    return {start, start};
  return {start, start + (samples - 1.0) * interval};
}

SectionPlacement placementFor(std::int32_t traces) {
  return placementFor(traces, traces);
}

SectionPlacement placementFor(std::int32_t panelTraces, std::int32_t traces) {
  SectionPlacement place;
  // 24 pixels a trace, but at least room for a readable frame and at most a
  // screen's height: beyond 60 traces they overlap and are spread apart below.
  place.panelHeight = std::clamp(24.0 * panelTraces, 240.0, 1440.0);
  // Three quarters of the room a trace has, at least 2 pixels to show a wiggle
  // and at most 60 for a few traces.
  place.amplitude = std::clamp(0.75 * place.panelHeight / (std::max(traces, 0) + 1.0), 2.0, 60.0);
  // A few pixels more than the amplitude keep the outer traces off the frame.
  place.top = kSectionTop + place.amplitude + 4.0;
  place.bottom = kSectionTop + place.panelHeight - place.amplitude - 4.0;
  // Traces at one distance stay 0.6 amplitudes apart, less where the panel
  // cannot hold them all so.
  if (traces > 1)
    place.separation = std::min((place.bottom - place.top) / (traces - 1), 0.6 * place.amplitude);
  return place;
}

double sectionHeight(const SectionPlacement &place, int captionLines) {
  return kSectionTop + place.panelHeight + kBelowPanels + captionLines * kCaptionLine +
         kCaptionMargin;
}

Axis distanceAxis(std::span<const float> distances) {
  Axis axis{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const float distance : distances)
    if (std::isfinite(distance)) {
      axis.from = std::min<double>(axis.from, distance);
      axis.to = std::max<double>(axis.to, distance);
    }
  if (axis.from > axis.to)
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  return axis;
}

int placeRows(std::span<const float> distances, const Axis &axis, const SectionPlacement &place,
              std::span<int> order, std::span<double> rows, std::span<RowBlock> blocks) {
  const std::size_t traces = distances.size();
  for (std::size_t i = 0; i < traces; ++i)
    order[i] = static_cast<int>(i);
  const auto key = [&](int i) {
    const float d = distances[static_cast<std::size_t>(i)];
    return std::tuple(distanceRank(d), std::isfinite(d) ? d : 0.0f, i);
  };
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(traces),
            [&](int a, int b) { return key(a) < key(b); });
  const auto ideal = [&](std::size_t k) {
    return idealRow(axis, place, distances[static_cast<std::size_t>(order[k])]);
  };
  for (std::size_t k = 0; k < traces; ++k)
    rows[k] = ideal(k);
  spreadRows(rows.first(traces), place.separation, place.top, place.bottom, blocks);
  int offset = 0;
  for (std::size_t k = 0; k < traces; ++k)
    if (std::fabs(rows[k] - ideal(k)) > 0.5)
      ++offset;
  return offset;
}

} // namespace zk
