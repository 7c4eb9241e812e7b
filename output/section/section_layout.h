// The record section's geometry in pixels: where the panels, ticks and
// baselines go. Pure arithmetic on the listing's numbers, apart from writing.
#pragma once

#include "format/number_text.h"
#include "kernels/kernel_records.h"
#include "output/section/section_rows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zk {

// Room for the distance labels and the rotated axis title left of the panels.
inline constexpr double kSectionLeft = 84.0;
// One pixel per decimated column.
inline constexpr double kPanelWidth = static_cast<double>(kSectionColumns);
// Keeps the last time label of a panel off the first one of the next.
inline constexpr double kPanelGap = 30.0;
// Beside the last panel: a trace label such as "-1234.56 km, 359.99°" in 9-pixel type.
inline constexpr double kLabelRoom = 124.0;
// Above the panels: the heading's baseline at 30, the panel names 9 below kSectionTop.
inline constexpr double kSectionTop = 64.0;
// Below the panels: the time ticks (5), their labels (at 16) and the axis title (at 32).
inline constexpr double kBelowPanels = 44.0;
inline constexpr double kCaptionLine = 16.0;   // 11-pixel caption type with its leading
inline constexpr double kCaptionLeft = 12.0;   // the caption's lines start here
inline constexpr double kCaptionMargin = 12.0; // below the last caption line
inline constexpr double kLabelSpacing = 10.0;  // the least room between two trace labels
// Path coordinates are whole tenths of a pixel: integers keep the path text
// short, and a tenth is finer than any renderer's antialiasing.
inline constexpr double kPathUnits = 10.0;
inline constexpr double kCharacterWidth = 6.0; // about, of a digit of the 10-pixel labels

// The left edge of panel `panel` (0 first).
double panelLeft(int panel);

// The picture's width with `panels` panels side by side.
double sectionWidth(int panels);

struct Axis {
  double from = 0.0; // value at the start of the axis
  double to = 0.0;   // value at its end
  bool spans() const;
};

inline constexpr int kMostTicks = 21;

// The ticks of an axis, each with its place from 0 to 1 along it and its label.
struct AxisTicks {
  int count = 0;
  std::array<double, kMostTicks> places{};
  std::array<NumberText, kMostTicks> labels{};
  std::size_t widestLabel = 0;
};

// Round values (1, 2 or 5 times a power of ten), about five, labelled with the
// digits that tell neighbours apart, whole numbers below 1e17 without
// exponent; the start alone, in the middle, as it reads, when the axis has no
// length; none without a finite start, or where the step is lost in rounding.
AxisTicks ticksOf(const Axis &axis);

// Labels on every n-th tick only, the least n for which the widest label
// fits between two labelled ticks of an axis `length` pixels long.
int labelStride(const AxisTicks &ticks, double length);

// The time axis of `samples` samples from `start`, `interval` apart; no
// length for fewer than two.
Axis timeAxis(float start, float interval, std::int32_t samples);

// Where the baselines go, in pixels, decided by the trace count.
struct SectionPlacement {
  double panelHeight = 0.0;
  double amplitude = 0.0;  // from a trace's baseline to its largest absolute value
  double separation = 0.0; // the least distance between two baselines
  double top = 0.0;        // highest baseline
  double bottom = 0.0;     // lowest baseline
};

SectionPlacement placementFor(std::int32_t traces);

// The panel of `panelTraces` traces with only `drawnTraces` of them drawn in
// it: their amplitude and separation as for that many.
SectionPlacement placementFor(std::int32_t panelTraces, std::int32_t drawnTraces);

// The picture's height with `captionLines` lines of caption under the panels.
double sectionHeight(const SectionPlacement &place, int captionLines);

// The range of the finite distances; without any, an axis of NaN, which has no ticks.
Axis distanceAxis(std::span<const float> distances);

// Orders the traces by distance (minus infinity first, plus infinity and NaN
// last, equal ones as given) into `order` and their baselines into `rows`:
// at their distance's place on `axis`, spread to `place.separation` apart
// within the panel. Returns how many are offset from that place by more than
// half a pixel. `order`, `rows` and `blocks` hold at least one entry a trace.
int placeRows(std::span<const float> distances, const Axis &axis, const SectionPlacement &place,
              std::span<int> order, std::span<double> rows, std::span<RowBlock> blocks);

} // namespace zk
