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
#include "output/replaced_file.h"
#include "output/section/column_extremes.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"
#include "output/section/section_options.h"
#include "output/section/section_spool.h"
#include "processing/zero_phase_filter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace zk {

struct SectionTrace {
  float distance = 0.0f; // km
  float azimuth = 0.0f;  // degrees
};

// A filtered component whose forward pass is done: it is drawn when its
// backward pass has run beside the next one's forward pass, or at the end.
struct WaitingComponent {
  int trace = -1; // the drawn trace's index, or -1 when none waits
  std::size_t panel = 0;
};

// The filter of the drawn components, designed at the header, and its storage.
struct SectionFilter {
  ZeroPhaseFilter sections;
  ForwardPasses forward;                   // the waiting component's and the next one's
  std::array<float, kMaxSamples> filtered; // the component being drawn
  WaitingComponent waiting;
};

struct RecordSection {
  SectionFrame frame;
  SectionTraces traces;
  SectionSpool spool;
  ReplacedFile picture;                                // put in place when complete
  TextSink file;                                       // the picture's text, into `picture`
  std::array<ColumnExtremes, kSectionColumns> columns; // of the component being drawn
  std::unique_ptr<SectionFilter> filter;               // only with a filter
  std::array<char, std::size_t{1} << 16> buffer;       // of `file`
};

// Creates the scratch file that a scale of the whole section needs, then the
// picture's temporary file beside it, refused when the picture is one of
// `protectedFiles`; false with a one-line `failure` naming the path and the
// reason. An earlier picture stays as it is until the new one is finished.
bool openRecordSection(RecordSection &section, const char *path, const SectionOptions &options,
                       const ProtectedFiles &protectedFiles, std::string &failure);

// After the listing header: the picture's size and the traces' height follow
// from the trace count, and the filter from the sampling interval, whose
// Nyquist frequency the caller has checked to lie above its corners.
void beginRecordSection(RecordSection &section, const OutputListing &listing);

// After each trace header; traces beyond kMaxTraces, those outside the
// distance window and those whose reduced time is not finite are not drawn.
void addSectionTrace(RecordSection &section, const SectionTrace &trace);

// Component `letter` of the latest trace: the samples as prepared for its
// trace or SAC file, filtered here when asked (then drawn with the next
// component, or at the end). A sample that is not finite makes its pixel
// column a gap, and with a filter the whole trace one.
void drawSectionComponent(RecordSection &section, char letter, std::span<const float> samples);

// Places the traces, writes axes, labels and caption and puts the picture in
// place; false with a one-line `failure` when anything written was lost,
// the earlier picture then left as it was.
bool finishRecordSection(RecordSection &section, std::string &failure);

// Closes the files of a run that stopped and removes the unfinished picture,
// leaving the earlier one.
void abandonRecordSection(RecordSection &section);

} // namespace zk
