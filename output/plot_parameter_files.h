// The plot-parameter files kalemote.par, kalemotn.par and kalemotz.par: for
// each component, a parameter line, one trace file name per trace, a title.
#pragma once

#include "format/layout.h"
#include "format/text_sink.h"
#include "output/protected_files.h"
#include "output/trace_file.h"
#include "processing/component_list.h"

#include <array>
#include <cstdint>
#include <string>

namespace zk {

// One file for each component of the trace files, e, n, z.
inline constexpr int kComponents = kWrittenComponents.count;
inline constexpr std::array<const char *, kComponents> kPlotParameterFileNames = {
    "kalemote.par", "kalemotn.par", "kalemotz.par"};
inline constexpr std::size_t kPlotParameterBufferSize = 8192;

// "the plot-parameter file kalemote.par", for messages.
std::string plotParameterFileWhat(int component);

struct PlotParameterFiles {
  std::array<TextSink, kComponents> files;
  std::array<std::array<char, kPlotParameterBufferSize>, kComponents> buffers;
};

// Each returns false with a one-line `failure` message naming the file.
// Creates (or replaces) the three files in the order e, n, z, each refused
// when it is one of `protectedFiles`, and protects each once created.
bool openPlotParameterFiles(PlotParameterFiles &files, ProtectedFiles &protectedFiles,
                            std::string &failure);
bool writeParameterLine(PlotParameterFiles &files, std::int32_t traceCount,
                        std::int32_t samplesPerTrace, std::string &failure);
// component: 0, 1, 2 for e, n, z
bool appendTraceName(PlotParameterFiles &files, int component, const TraceFileName &name,
                     std::string &failure);
bool writeTitles(PlotParameterFiles &files, std::string &failure);
// Closes whatever is open; false when anything written was lost.
bool closePlotParameterFiles(PlotParameterFiles &files, std::string &failure);

} // namespace zk
