// The record section: an SVG 1.1 picture of what the run wrote, a panel per
// component (E, N, Z unless asked otherwise) with every trace at its
// distance, drawn in one pass. Each component goes into <defs> as a path
// around its own baseline as soon as it is prepared; at the end, when all
// distances are known, one <use> per trace and panel moves it to its place,
// and the axes, labels and caption follow. Where the picture's scale needs
// the whole section (one amplitude scale, or a reduced time axis whose extent
// the distances decide), each component's decimated columns wait in a
// scratch file instead and its path is written at the end, so that every
// stroke keeps its width. Only fixed-size state is kept, whatever the number
// of traces and samples.
#pragma once

#include "format/text_sink.h"
#include "output/column_extremes.h"
#include "output/output_listing.h"
#include "output/protected_files.h"
#include "output/section_layout.h"
#include "output/section_options.h"
#include "processing/sample_storage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk {

struct SectionTrace {
  float distance = 0.0f; // km
  float azimuth = 0.0f;  // degrees
};

inline constexpr int kMostSectionPanels = static_cast<int>(kPreparedComponentLetters.size());

struct RecordSection {
  TextSink file;
  std::string path;
  std::string title;
  OutputListing listing; // its title points into `title`
  SectionOptions options;
  SectionPlacement place;
  Axis time;                 // the time axis, once it is known
  double reference = 0.0;    // the largest weighted magnitude, for one scale of the whole section
  bool wholeSection = false; // paths wait in `spool` until the end
  int spool = -1;            // the scratch file's descriptor
  std::size_t spooled = 0;   // components in it
  int spoolError = 0;
  int begun = 0;     // traces begun, the latest one's number
  int traces = 0;    // traces drawn (within the distance window), kMaxTraces at most
  int unreduced = 0; // traces within the window left out, their reduced time not finite
  bool latestDrawn = false;
  // Of the traces drawn, in the listing's order:
  std::array<int, kMaxTraces> numbers;               // in the listing, from 1
  std::array<float, kMaxTraces> distances;           // km
  std::array<float, kMaxTraces> azimuths;            // degrees
  std::array<std::int32_t, kMaxTraces> firstSamples; // the first within the time window
  std::array<std::int32_t, kMaxTraces> sampleCounts; // samples within the time window
  std::array<std::array<float, kMostSectionPanels>, kMaxTraces> magnitudes;
  std::array<ColumnExtremes, kSectionColumns> columns;
  std::array<int, kMaxTraces> order; // traces by distance, at the end
  std::array<double, kMaxTraces> rows;
  std::array<RowBlock, kMaxTraces> blocks;
  std::array<char, std::size_t{1} << 16> buffer;
};

// Creates the scratch file that a scale of the whole section needs, then the
// picture's file, refused when it is one of `protectedFiles`; false with a
// one-line `failure` naming the path and the reason.
bool openRecordSection(RecordSection &section, const char *path, const SectionOptions &options,
                       const ProtectedFiles &protectedFiles, std::string &failure);

// After the listing header: the picture's size and the traces' height follow
// from the trace count.
void beginRecordSection(RecordSection &section, const OutputListing &listing);

// After each trace header; traces beyond kMaxTraces, those outside the
// distance window and those whose reduced time is not finite are not drawn.
void addSectionTrace(RecordSection &section, const SectionTrace &trace);

// Component `letter` of the latest trace: the samples as prepared for its
// trace or SAC file. A sample that is not finite makes its pixel column a gap.
void drawSectionComponent(RecordSection &section, char letter, std::span<const float> samples);

// Places the traces, writes axes, labels and caption and closes the file;
// false with a one-line `failure` when anything written was lost.
bool finishRecordSection(RecordSection &section, std::string &failure);

// Closes the files of a run that stopped, leaving the picture unfinished.
void abandonRecordSection(RecordSection &section);

} // namespace zk
