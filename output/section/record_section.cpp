#include "output/section/record_section.h"

#include "format/message_text.h"
#include "output/section/section_caption.h"
#include "output/section/section_paths.h"
#include "output/section/section_svg.h"
#include "output/section/section_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <string_view>

namespace zk {
namespace {

// Writes the paths that waited for the whole section, in the order they came.
void writeSpooledPaths(RecordSection &section) {
  rewindSpool(section.spool);
  for (std::size_t left = section.spool.components; left > 0; --left) {
    SpooledComponent component;
    if (!readSpooledComponent(section.spool, component, section.columns))
      return;
    writeComponentPaths(
        section.file, section.frame.options.fill, section.traces.numbers[component.trace],
        section.frame.options.panels.letters[component.panel],
        {section.columns.data(), component.used},
        pathMapping(section.frame, section.traces, component.trace, component.panel));
  }
}

} // namespace

bool openRecordSection(RecordSection &section, const char *path, const SectionOptions &options,
                       const ProtectedFiles &protectedFiles, std::string &failure) {
  SectionFrame &frame = section.frame;
  frame.path = path;
  frame.options = options;
  // One amplitude scale needs every trace's peak, a reduced axis without both
  // ends of a window every trace's shift, and the traces' height in a
  // distance window how many it holds.
  frame.pathsAtEnd = options.scale != SectionScale::trace || options.distance.given() ||
                     (options.reduction > 0.0 &&
                      !(std::isfinite(options.time.from) && std::isfinite(options.time.to)));
  // The scratch file comes first, so that a temporary directory that cannot
  // hold it leaves even the picture's file untouched.
  if (frame.pathsAtEnd && !openSpool(section.spool, frame.path, failure))
    return false;
  OutputFile file;
  if (!openOutputFile(AT_FDCWD, path, quoted(path), "the record section would replace it",
                      Emptying::WhenOpened, protectedFiles, file, failure))
    return false;
  section.file = TextSink{file.descriptor, section.buffer};
  return true;
}

void beginRecordSection(RecordSection &section, const OutputListing &listing) {
  SectionFrame &frame = section.frame;
  frame.title = listing.title;
  while (!frame.title.empty() && frame.title.back() == ' ')
    frame.title.pop_back();
  frame.listing = listing;
  frame.listing.title = frame.title;
  frame.listing.keptSamples = std::max(listing.keptSamples, 0);
  frame.place = placementFor(listing.traceCount);
  section.traces.counts = {};
  if (!frame.pathsAtEnd)
    frame.time = sectionTimeAxis(frame.listing, frame.options, section.traces);
  writeSectionStart(section.file, frame, captionLineCount(frame.options));
}

void addSectionTrace(RecordSection &section, const SectionTrace &trace) {
  SectionTraces &traces = section.traces;
  const SectionOptions &options = section.frame.options;
  ++traces.counts.seen;
  const bool inWindow = !options.distance.given() || (trace.distance >= options.distance.from &&
                                                      trace.distance <= options.distance.to);
  // A distance that reads as infinite would move the trace to minus infinity
  // and take the axis with it.
  const bool reducible = std::isfinite(reductionShift(options, trace.distance));
  if (inWindow && !reducible)
    ++traces.counts.unreduced;
  traces.latestIsDrawn = traces.counts.drawn < kMaxTraces && inWindow && reducible;
  if (!traces.latestIsDrawn)
    return;
  const int k = traces.counts.drawn++;
  traces.numbers[k] = traces.counts.seen;
  traces.distances[k] = trace.distance;
  traces.azimuths[k] = trace.azimuth;
  traces.magnitudes[k].fill(0.0f);
  const SampleRun run = samplesInWindow(section.frame.listing, options, trace.distance);
  traces.firstSamples[k] = run.first;
  traces.sampleCounts[k] = run.count;
}

void drawSectionComponent(RecordSection &section, char letter, std::span<const float> samples) {
  SectionTraces &traces = section.traces;
  const std::string_view panels = section.frame.options.panels.text();
  const std::size_t panel = panels.find(letter);
  if (!traces.latestIsDrawn || panel == std::string_view::npos)
    return;
  const int k = traces.counts.drawn - 1;
  const std::size_t first = static_cast<std::size_t>(traces.firstSamples[k]);
  const std::size_t count = static_cast<std::size_t>(traces.sampleCounts[k]);
  const std::span<const float> visible =
      first < samples.size() ? samples.subspan(first, std::min(count, samples.size() - first))
                             : std::span<const float>();
  const std::size_t used = decimateToColumns(visible, section.columns);
  const std::span<const ColumnExtremes> columns(section.columns.data(), used);
  traces.magnitudes[k][panel] = largestMagnitude(columns);
  if (section.frame.pathsAtEnd)
    return spoolComponent(section.spool, k, static_cast<std::int32_t>(panel), columns);
  writeComponentPaths(section.file, section.frame.options.fill, traces.numbers[k], letter, columns,
                      pathMapping(section.frame, traces, k, static_cast<int>(panel)));
}

bool finishRecordSection(RecordSection &section, std::string &failure) {
  SectionFrame &frame = section.frame;
  SectionTraces &traces = section.traces;
  if (frame.pathsAtEnd) {
    frame.place = placementFor(frame.listing.traceCount, traces.counts.drawn);
    frame.time = sectionTimeAxis(frame.listing, frame.options, traces);
    frame.reference = referenceMagnitude(frame.options, traces);
    writeSpooledPaths(section);
    if (section.spool.error != 0) {
      failure =
          systemFailure(quoted(frame.path) + ": its scratch file", "use", section.spool.error);
      return false;
    }
    closeSpool(section.spool);
  }
  writeTexts(section.file, {"</defs>\n"});
  const std::span<const float> distances(traces.distances.data(),
                                         static_cast<std::size_t>(traces.counts.drawn));
  Axis distanceRange = distanceAxis(distances);
  if (std::isfinite(frame.options.distance.from))
    distanceRange.from = frame.options.distance.from;
  if (std::isfinite(frame.options.distance.to))
    distanceRange.to = frame.options.distance.to;
  const int offset =
      placeRows(distances, distanceRange, frame.place, traces.order, traces.rows, traces.blocks);
  writeSectionTraces(section.file, frame, traces);
  writeFramesAndAxes(section.file, frame, distanceRange);
  writeTraceLabels(section.file, frame, traces);
  writeHeadingAndCaption(section.file, frame,
                         sectionCaption(frame.listing, frame.options, traces.counts, offset));
  writeTexts(section.file, {"</svg>\n"});
  if (!closeSink(section.file)) {
    failure = systemFailure(quoted(frame.path), "write", section.file.error);
    return false;
  }
  return true;
}

void abandonRecordSection(RecordSection &section) {
  if (section.file.descriptor >= 0)
    closeSink(section.file);
  closeSpool(section.spool);
}

} // namespace zk
