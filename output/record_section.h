// The record section: an SVG 1.1 picture of what the run wrote, three panels
// E, N, Z with every trace at its distance, drawn in one pass. Each component
// goes into <defs> as a path around its own baseline as soon as it is
// prepared; at the end, when all distances are known, one <use> per trace and
// panel moves it to its place, and the axes, labels and caption follow. Only
// fixed-size state is kept, whatever the number of traces and samples.
#pragma once

#include "format/text_sink.h"
#include "output/column_extremes.h"
#include "output/protected_files.h"
#include "output/section_layout.h"
#include "processing/sample_storage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk {

// What the picture tells of the listing and the run besides the traces.
struct SectionListing {
  std::string_view title; // the listing's title line, any bytes
  std::int32_t traceCount = 0;
  std::int32_t keptSamples = 0; // per component: they span the panel's width
  float startTime = 0.0f;
  float samplingInterval = 0.0f;
  std::int32_t baselineCount = 0;
  std::int32_t sampleLimit = 0;
};

struct SectionTrace {
  float distance = 0.0f; // km
  float azimuth = 0.0f;  // degrees
};

// Longest path text of one component: two points of at most 12 characters per
// column, a stroke of 9 characters closing a subpath of one point, and the
// element around them.
inline constexpr std::size_t kSectionPathTextSize = kSectionColumns * (2 * 12 + 9) + 128;

struct RecordSection {
  TextSink file;
  std::string path;
  std::string title;
  SectionListing listing; // its title points into `title`
  SectionPlacement place;
  int traces = 0;                          // traces begun, kMaxTraces at most
  std::array<float, kMaxTraces> distances; // km, of the traces begun
  std::array<float, kMaxTraces> azimuths;  // degrees
  std::array<ColumnExtremes, kSectionColumns> columns;
  std::array<char, kSectionPathTextSize> pathText;
  std::array<int, kMaxTraces> order; // traces by distance, at the end
  std::array<double, kMaxTraces> rows;
  std::array<RowBlock, kMaxTraces> blocks;
  std::array<char, std::size_t{1} << 16> buffer;
};

// Creates the picture's file, refused when it is one of `protectedFiles`;
// false with a one-line `failure` naming the path and the reason.
bool openRecordSection(RecordSection &section, const char *path,
                       const ProtectedFiles &protectedFiles, std::string &failure);

// After the listing header: the picture's size and the traces' height follow
// from the trace count.
void beginRecordSection(RecordSection &section, const SectionListing &listing);

// After each trace header; traces beyond kMaxTraces are not drawn.
void addSectionTrace(RecordSection &section, const SectionTrace &trace);

// Component 0, 1, 2 (E, N, Z) of the latest trace: the samples as written to
// its trace file. A sample that is not finite makes its pixel column a gap.
void drawSectionComponent(RecordSection &section, int component, std::span<const float> samples);

// Places the traces, writes axes, labels and caption and closes the file;
// false with a one-line `failure` when anything written was lost.
bool finishRecordSection(RecordSection &section, std::string &failure);

// Closes the file of a run that stopped, leaving the picture unfinished.
void abandonRecordSection(RecordSection &section);

} // namespace zk
