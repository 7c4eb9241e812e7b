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
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

inline constexpr int kMostSectionPanels = static_cast<int>(kPreparedComponentLetters.size());
inline constexpr const char *kStrokeColour = "#1c3f7a";
inline constexpr const char *kFillColour = "#6a84b6";

// One scale for the whole section: the largest weighted magnitude, or its
// natural logarithm where the weights lie beyond the doubles.
struct SectionReference {
  double value = 0.0;
  bool logarithmic = false;
};

// The caption's times, as the listing writes them.
struct ListingTimes {
  std::string start;   // the header's
  std::string end;     // the header's
  std::string keptEnd; // of the last kept sample
};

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
  ListingTimes times;
  Axis time;
  SectionReference reference;
  bool pathsAtEnd = false; // the paths wait in the scratch file until every trace is seen
  int captionLines = 0;    // the room the picture's height leaves for the caption
};

struct TraceCounts {
  int seen = 0;        // traces seen, the latest one's number
  int drawn = 0;       // within the distance window, kMaxTraces at most
  int unreduced = 0;   // within the window but left out, their reduced time not finite
  int outsideTime = 0; // drawn, but without a sample in the time window
};

// The traces seen, and of those drawn, in the listing's order, what their
// paths and labels need; their order by distance and baselines at the end.
struct SectionTraces {
  TraceCounts counts;
  bool latestIsDrawn = false;
  std::array<int, kMaxTraces> numbers;     // in the listing, from 1
  std::array<float, kMaxTraces> distances; // km
  std::array<float, kMaxTraces> azimuths;  // degrees
  std::array<float, kMaxTraces> positions; // down the panels: the distance, or the azimuth mod 360
  std::array<std::int32_t, kMaxTraces> firstSamples; // the first within the time window
  std::array<std::int32_t, kMaxTraces> sampleCounts; // samples within the time window
  std::array<std::array<float, kMostSectionPanels>, kMaxTraces> magnitudes;
  std::array<int, kMaxTraces> order; // traces by position, at the end
  std::array<double, kMaxTraces> rows;
  std::array<RowBlock, kMaxTraces> blocks;
};

// The vertical axis's value of a trace: its distance, or its azimuth
// brought into [0, 360] (an azimuth just below 0 rounds to 360).
inline float verticalPosition(const SectionOptions &options, float distance, float azimuth) {
  if (options.order == SectionOrder::distance)
    return distance;
  const float turned = std::fmod(azimuth, 360.0f);
  return turned < 0.0f ? turned + 360.0f : turned;
}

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
