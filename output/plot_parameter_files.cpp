/*
 * Writes three parallel text files, one per component, through buffered sinks held together with
 * their buffers. The record order is the order of the calls: open, the parameter line, the trace
 * names, the titles, close. A failed write stays in its sink's error, which each writing call
 * checks before it returns and the close checks last.
 */
#include "output/plot_parameter_files.h"

#include "format/message_text.h"
#include "format/record_writer.h"

#include <fcntl.h>
#include <span>

namespace zk {
namespace {

constexpr std::array<std::string_view, kComponents> kTitles = {
    "synthetic E seismograms from ZOTREMA", "synthetic N seismograms from ZOTREMA",
    "synthetic Z seismograms from ZOTREMA"};

// The trace count, the plotting program's settings 24.0 and 15.0, the
// listing's samples per trace.
using ParameterLineLayout = CheckedLayout<std::int64_t, float, float, std::int64_t>;
// With 12 traces of 2048 samples the line reads "0, 12, 24.0, 15.0,  1,    2048, 0.8".
constexpr ParameterLineLayout kParameterLine =
    ParameterLineLayout::parse("('0,',i3,',',f5.1,',',f5.1,',','  1,',i8,', 0.8')");

// Reports the first failed write among the files, if any.
bool allWritten(const PlotParameterFiles &files, std::string &failure) {
  // Looks at all the files, not just the one written last, so appending to one component can
  // report another's failure.
  for (int c = 0; c < kComponents; ++c) {
    if (files.files[c].error != 0) {
      failure = systemFailure(kPlotParameterFileNames[c], "write", files.files[c].error);
      return false;
    }
  }
  return true;
}

} // namespace

std::string plotParameterFileWhat(int component) {
  return std::string("the plot-parameter file ") + kPlotParameterFileNames[component];
}

bool openPlotParameterFiles(PlotParameterFiles &files, ProtectedFiles &protectedFiles,
                            std::string &failure) {
  for (int c = 0; c < kComponents; ++c) {
    const char *name = kPlotParameterFileNames[c];
    OutputFile file;
    if (!openOutputFile(AT_FDCWD, name, name, "the plot-parameter file would write over it",
                        Emptying::WhenOpened, protectedFiles, file, failure))
      return false;
    // The sink uses the buffer inside `files`, so the struct must stay in place until the close.
    files.files[c] = TextSink{file.descriptor, files.buffers[c]};
    // Protected before the next one is opened, so a second name that links to the first file is
    // refused instead of emptying it.
    protectOpenFile(protectedFiles, file.descriptor, plotParameterFileWhat(c));
  }
  return true;
}

bool writeParameterLine(PlotParameterFiles &files, std::int32_t traceCount,
                        std::int32_t samplesPerTrace, std::string &failure) {
  writeRecord(
      kParameterLine,
      [&](std::string_view line) {
        for (TextSink &file : files.files)
          writeLine(file, line);
      },
      std::int64_t{traceCount}, 24.0f, 15.0f, std::int64_t{samplesPerTrace});
  return allWritten(files, failure);
}

bool appendTraceName(PlotParameterFiles &files, int component, const TraceFileName &name,
                     std::string &failure) {
  writeLine(files.files[component], nameText(name));
  return allWritten(files, failure);
}

bool writeTitles(PlotParameterFiles &files, std::string &failure) {
  for (int c = 0; c < kComponents; ++c)
    writeLine(files.files[c], kTitles[c]);
  return allWritten(files, failure);
}

bool closePlotParameterFiles(PlotParameterFiles &files, std::string &failure) {
  bool closedClean = true;
  for (int c = 0; c < kComponents; ++c) {
    if (files.files[c].descriptor < 0)
      continue;
    // closeSink comes first in the condition so that the remaining files are closed even after a
    // failure; the message kept is the first one.
    if (!closeSink(files.files[c]) && closedClean) {
      failure = systemFailure(kPlotParameterFileNames[c], "write", files.files[c].error);
      closedClean = false;
    }
  }
  return closedClean;
}

} // namespace zk
