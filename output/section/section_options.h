// What the record section's own options ask of the picture; the defaults
// draw today's picture: E, N, Z against the listing's time, each trace scaled
// to its own largest absolute value.
#pragma once

#include "processing/component_list.h"
#include "processing/zero_phase_filter.h"

#include <array>
#include <limits>

namespace zk {

enum class SectionScale {
  trace,    // each trace to its own largest absolute value
  section,  // one scale for the whole picture
  distance, // each trace times |x|^exponent, then one scale for the whole picture
};

// A closed interval; an end left out is infinite.
struct SectionWindow {
  double from = -std::numeric_limits<double>::infinity();
  double to = std::numeric_limits<double>::infinity();
  bool given() const {
    return from != -std::numeric_limits<double>::infinity() ||
           to != std::numeric_limits<double>::infinity();
  }
};

enum class SectionOrder {
  distance, // km down, as the traces lie
  azimuth,  // degrees down, 0 at the top to 360 at the bottom
};

inline constexpr int kMostMoveoutLines = 8;

// The velocities of the moveout lines t = |x|/V, in km/s, as given.
struct MoveoutLines {
  std::array<double, kMostMoveoutLines> velocities{};
  int count = 0;
};

struct SectionOptions {
  ComponentList panels = kWrittenComponents; // left to right
  double reduction = 0.0;                    // km/s; 0: the listing's own time
  SectionScale scale = SectionScale::trace;
  double exponent = 0.0; // of distance scaling
  double gain = 1.0;
  SectionWindow time;     // s, on the axis's own (reduced) time
  SectionWindow distance; // km
  bool fill = false;      // the positive lobes filled
  FilterBand filter;      // of each drawn component, after trend removal; none by default
  SectionOrder order = SectionOrder::distance;
  MoveoutLines lines;
  bool given = false; // any of the above asked for: the caption says what
};

} // namespace zk
