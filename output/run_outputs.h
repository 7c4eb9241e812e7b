// Everything a run writes: for every trace the trace files of its e, n and z
// components and their names in the plot-parameter files, and on request its
// SAC files and its place in the record section. The run opens the outputs,
// hands over each component as it is prepared, and finishes them after the
// last trace or abandons them at a stop.
#pragma once

#include "format/text_sink.h"
#include "output/output_listing.h"
#include "output/plot_parameter_files.h"
#include "output/protected_files.h"
#include "output/sac_file.h"
#include "output/section/record_section.h"
#include "output/section/section_options.h"
#include "output/trace_file.h"
#include "output/written_names.h"
#include "processing/component_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zk {

// What the options ask for beyond the trace and plot-parameter files.
struct OutputRequest {
  const char *sacDirectory = nullptr; // also SAC files, into this directory
  ComponentList sacComponents = kWrittenComponents;
  const char *sectionFile = nullptr; // also a record section, into this file
  SectionOptions section;            // what the record section shows
};

// One file of each kind, a SAC file's header and samples included, is
// collected whole in `fileBuffer` and written by one call.
inline constexpr std::size_t kOutputFileCapacity =
    std::max(kTraceFileCapacity, kSacHeaderSize + 4 * std::size_t{kMaxSamples});

struct RunOutputs {
  OutputRequest request;
  const char *listingName = nullptr;
  ProtectedFiles protectedFiles;
  PlotParameterFiles plotFiles;
  WrittenNames written;
  SacDirectory sac;
  std::unique_ptr<RecordSection> section; // only with a record section
  OutputListing listing;                  // set by beginRunOutputs
  // Of the current trace, set by beginTraceOutputs.
  std::int32_t traceNumber = 0;
  float distance = 0.0f;
  float azimuth = 0.0f;
  std::int64_t distanceCode = 0;
  std::int64_t azimuthCode = 0;
  bool replacesEarlier = false; // its names are those of an earlier trace
  std::array<char, kOutputFileCapacity> fileBuffer;
};

// The components the run prepares for each trace, in this order: e, n, z for
// the trace files, then whatever else an output asks for.
ComponentList preparedComponents(const OutputRequest &request);

// Before the listing `listingName` is opened: protects the run's own files
// by name, and the console at `consoleDescriptor`, checks the SAC directory
// and creates the record section, so that a SAC directory unfit for its
// files or a picture that cannot be created stops the run before the
// listing is read or anything else is written.
bool openRunOutputs(RunOutputs &outputs, const OutputRequest &request, const char *listingName,
                    int consoleDescriptor, std::string &failure);

// Once the listing is open at `listingDescriptor`: protects it, creates the
// plot-parameter files and opens the SAC directory.
bool startRunOutputs(RunOutputs &outputs, int listingDescriptor, std::string &failure);

// After the listing's header: the plot-parameter files' parameter line and
// the record section's start.
bool beginRunOutputs(RunOutputs &outputs, const OutputListing &listing, std::string &failure);

// After each trace header: its number from 1, distance in km, azimuth in degrees.
void beginTraceOutputs(RunOutputs &outputs, std::int32_t traceNumber, float distance,
                       float azimuth);

// Component `letter` of the current trace, its kept samples as prepared: to
// every output that takes it, in the order trace file, record section, SAC
// file, plot-parameter file.
bool writeComponentOutputs(RunOutputs &outputs, char letter, std::span<const float> samples,
                           TextSink &console, std::string &failure);

// After the current trace's last component: with SAC files, a warning line
// naming those it replaced of an earlier trace of the same name.
void endTraceOutputs(RunOutputs &outputs, TextSink &console);

// After the last trace: titles, and every file closed; false with a one-line
// `failure` when anything written was lost.
bool finishRunOutputs(RunOutputs &outputs, std::string &failure);

// Closes whatever is still open; at a stop, an earlier picture stays as it was.
void abandonRunOutputs(RunOutputs &outputs);

} // namespace zk
