// The records the record section's units share, each with one owner: the
// frame the picture is drawn against and the traces seen so far, with the
// small facts every unit asks of them. Below every other unit of the section.
#pragma once

#include "format/number_text.h"
#include "output/output_listing.h"
#include "output/section/section_layout.h"
#include "output/section/section_options.h"
#include "processing/sample_storage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

inline constexpr int kMostSectionPanels = static_cast<int>(kPreparedComponentLetters.size());
inline constexpr const char *kStrokeColour = "#1c3f7a";
inline constexpr const char *kFillColour = "#6a84b6";

// What the picture is drawn against: the options from the start, the
// listing from its header, and the placement, time axis and reference scale
// once the paths can be written (at the header, or at the end where they
// need the whole section).
struct SectionFrame {
  std::string path;
  std::string title;     // the listing's, without trailing blanks
  OutputListing listing; // its title points into `title`
  SectionOptions options;
  SectionPlacement place;
  Axis time;
  double reference = 0.0;  // the largest weighted magnitude, for one scale of the whole section
  bool pathsAtEnd = false; // the paths wait in the scratch file until every trace is seen
};

struct TraceCounts {
  int seen = 0;      // traces seen, the latest one's number
  int drawn = 0;     // within the distance window, kMaxTraces at most
  int unreduced = 0; // within the window but left out, their reduced time not finite
};

// The traces seen, and of those drawn, in the listing's order, what their
// paths and labels need; their order by distance and baselines at the end.
struct SectionTraces {
  TraceCounts counts;
  bool latestIsDrawn = false;
  std::array<int, kMaxTraces> numbers;               // in the listing, from 1
  std::array<float, kMaxTraces> distances;           // km
  std::array<float, kMaxTraces> azimuths;            // degrees
  std::array<std::int32_t, kMaxTraces> firstSamples; // the first within the time window
  std::array<std::int32_t, kMaxTraces> sampleCounts; // samples within the time window
  std::array<std::array<float, kMostSectionPanels>, kMaxTraces> magnitudes;
  std::array<int, kMaxTraces> order; // traces by distance, at the end
  std::array<double, kMaxTraces> rows;
  std::array<RowBlock, kMaxTraces> blocks;
};

inline int panelCount(const SectionOptions &options) {
  return options.panels.count;
}

// At least three panels wide, so that the caption fits beside fewer panels.
inline double pictureWidth(const SectionOptions &options) {
  return sectionWidth(std::max(panelCount(options), 3));
}

inline char panelName(char letter) {
  return static_cast<char>(letter - 'a' + 'A');
}

// A number's shortest text as a string, for prose built by concatenation.
inline std::string shortestString(double value) {
  return std::string(std::string_view(shortestText(value)));
}
inline std::string shortestString(float value) {
  return std::string(std::string_view(shortestText(value)));
}

} // namespace zk
