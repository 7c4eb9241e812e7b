#include "output/section/record_section.h"

#include "format/message_text.h"
#include "kernels/dispatch.h"
#include "output/section/section_caption.h"
#include "output/section/section_moveout.h"
#include "output/section/section_paths.h"
#include "output/section/section_svg.h"
#include "output/section/section_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The vertical axis: the range of the drawn distances, or the window's ends
// where given; the whole compass by azimuth.
Axis verticalAxis(const SectionOptions &options, std::span<const float> positions) {
  if (options.order == SectionOrder::azimuth)
    return {0.0, 360.0};
  Axis axis = distanceAxis(positions);
  if (std::isfinite(options.distance.from))
    axis.from = options.distance.from;
  if (std::isfinite(options.distance.to))
    axis.to = options.distance.to;
  return axis;
}

} // namespace

bool openRecordSection(RecordSection &section, const char *path, const SectionOptions &options,
                       const ProtectedFiles &protectedFiles, std::string &failure) {
  SectionFrame &frame = section.frame;
  frame.path = path;
  frame.options = options;
  if (options.filter.kind != FilterKind::none)
    section.filter = std::make_unique_for_overwrite<SectionFilter>();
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
  if (!openReplacedFile(path, quoted(path), "the record section would replace it", protectedFiles,
                        section.picture, failure))
    return false;
  section.file = TextSink{section.picture.descriptor, section.buffer};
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
  frame.times = listingTimes(listing);
  frame.place = placementFor(listing.traceCount);
  section.traces.counts = {};
  if (section.filter)
    section.filter->sections = designButterworth(frame.options.filter, listing.samplingInterval);
  if (frame.pathsAtEnd)
    return; // the picture starts at the end, when its caption is known
  frame.time = sectionTimeAxis(frame.listing, frame.options, section.traces);
  // The caption's room, before the traces tell it: as for every trace of
  // the listing offset, and beyond the reduction and the time window, which
  // wraps as many lines as any caption of fewer or none does. Without a
  // reduction every trace keeps the same samples of the window.
  const SectionOptions &options = frame.options;
  const bool reduced = options.reduction > 0.0;
  const bool maybeOutside =
      options.time.given() && (reduced || samplesInWindow(frame.listing, options, 0.0f).count == 0);
  const int all = listing.traceCount;
  const TraceCounts most{all, all, reduced ? all : 0, maybeOutside ? all : 0};
  frame.captionLines = static_cast<int>(sectionCaption(frame, most, {}, all).lines.size());
  writeSectionStart(section.file, frame, frame.captionLines);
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
  traces.positions[k] = verticalPosition(options, trace.distance, trace.azimuth);
  traces.magnitudes[k].fill(0.0f);
  const SampleRun run = samplesInWindow(section.frame.listing, options, trace.distance);
  traces.firstSamples[k] = run.first;
  traces.sampleCounts[k] = run.count;
  if (options.time.given() && run.count == 0)
    ++traces.counts.outsideTime;
}

namespace {

// Component `panel` of drawn trace `k`, its samples as they are drawn.
void drawComponent(RecordSection &section, int k, std::size_t panel,
                   std::span<const float> samples) {
  SectionTraces &traces = section.traces;
  const char letter = section.frame.options.panels.letters[panel];
  const std::size_t first = static_cast<std::size_t>(traces.firstSamples[k]);
  const std::size_t count = static_cast<std::size_t>(traces.sampleCounts[k]);
  const std::span<const float> visible =
      first < samples.size() ? samples.subspan(first, std::min(count, samples.size() - first))
                             : std::span<const float>();
  const std::size_t used = activeKernels().decimateToColumns(visible, section.columns);
  const std::span<const ColumnExtremes> columns(section.columns.data(), used);
  traces.magnitudes[k][panel] = largestMagnitude(columns);
  if (section.frame.pathsAtEnd)
    return spoolComponent(section.spool, k, static_cast<std::int32_t>(panel),
                          static_cast<std::int32_t>(visible.size()), columns);
  writeComponentPaths(section.file, section.frame.options.fill, traces.numbers[k], letter, columns,
                      pathMapping(section.frame, traces, k, static_cast<int>(panel)));
}

// The backward pass of the waiting component, if any, in one loop with the
// forward pass of `samples` of component `panel` of trace `k` (none at the
// end, k < 0), then the waiting one drawn: two independent recurrences
// overlap where one alone would wait on itself. The paths come out in the
// order the components came.
void filterComponent(RecordSection &section, int k, std::size_t panel,
                     std::span<const float> samples) {
  SectionFilter &filter = *section.filter;
  const WaitingComponent done = filter.waiting;
  const std::span<float> filtered = std::span(filter.filtered).first(filter.forward.waiting);
  filterOverlapped(filter.sections, filter.forward, filtered, samples);
  if (done.trace >= 0)
    drawComponent(section, done.trace, done.panel, filtered);
  filter.waiting = {k, panel};
}

} // namespace

void drawSectionComponent(RecordSection &section, char letter, std::span<const float> samples) {
  SectionTraces &traces = section.traces;
  const std::string_view panels = section.frame.options.panels.text();
  const std::size_t panel = panels.find(letter);
  if (!traces.latestIsDrawn || panel == std::string_view::npos)
    return;
  const int k = traces.counts.drawn - 1;
  if (section.filter)
    return filterComponent(section, k, panel, samples);
  drawComponent(section, k, panel, samples);
}

bool finishRecordSection(RecordSection &section, std::string &failure) {
  SectionFrame &frame = section.frame;
  SectionTraces &traces = section.traces;
  if (section.filter)
    filterComponent(section, -1, 0, {}); // the last one waiting
  if (frame.pathsAtEnd) {
    frame.place = placementFor(frame.listing.traceCount, traces.counts.drawn);
    frame.time = sectionTimeAxis(frame.listing, frame.options, traces);
    frame.reference = sectionReference(frame.options, traces);
  }
  const std::span<const float> positions(traces.positions.data(),
                                         static_cast<std::size_t>(traces.counts.drawn));
  const Axis vertical = verticalAxis(frame.options, positions);
  const int offset =
      placeRows(positions, vertical, frame.place, traces.order, traces.rows, traces.blocks);
  const SectionCaption caption =
      sectionCaption(frame, traces.counts, unweightedTraces(frame.options, traces), offset);
  if (frame.pathsAtEnd) {
    frame.captionLines = static_cast<int>(caption.lines.size());
    writeSectionStart(section.file, frame, frame.captionLines);
    writeSpooledPaths(section);
    if (section.spool.error != 0) {
      failure =
          systemFailure(quoted(frame.path) + ": its scratch file", "use", section.spool.error);
      return false;
    }
    closeSpool(section.spool);
  }
  writeTexts(section.file, {"</defs>\n"});
  writeSectionTraces(section.file, frame, traces);
  writeMoveoutLines(section.file, frame, traces, vertical);
  writeFramesAndAxes(section.file, frame, vertical);
  writeTraceLabels(section.file, frame, traces);
  writeHeadingAndCaption(section.file, frame, caption);
  writeTexts(section.file, {"</svg>\n"});
  if (!flushSink(section.file)) {
    failure = systemFailure(quoted(frame.path), "write", section.file.error);
    return false;
  }
  section.file.descriptor = -1; // closed as the picture is put in place
  return installReplacedFile(section.picture, quoted(frame.path), failure);
}

void abandonRecordSection(RecordSection &section) {
  section.file.descriptor = -1;
  abandonReplacedFile(section.picture);
  closeSpool(section.spool);
}

} // namespace zk
