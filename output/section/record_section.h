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
// of traces and samples. This unit is the lifecycle the run calls; the
// arithmetic, paths, scratch file, SVG and caption are units of their own.
#pragma once

#include "format/text_sink.h"
#include "output/protected_files.h"
#include "output/section/column_extremes.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"
#include "output/section/section_options.h"
#include "output/section/section_spool.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace zk {

struct SectionTrace {
  float distance = 0.0f; // km
  float azimuth = 0.0f;  // degrees
};

struct RecordSection {
  SectionFrame frame;
  SectionTraces traces;
  SectionSpool spool;
  TextSink file;                                       // the picture's
  std::array<ColumnExtremes, kSectionColumns> columns; // of the component being drawn
  std::array<char, std::size_t{1} << 16> buffer;       // of `file`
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
