#include "output/record_section.h"

#include "format/message_text.h"
#include "output/plot_parameter_files.h"
#include "output/xml_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <utility>

namespace zk {
namespace {

constexpr int kCaptionLines = 3;
constexpr char kComponentNames[] = {'E', 'N', 'Z'};
constexpr int kPanels = 3;

Axis listingTime(const SectionListing &listing) {
  return timeAxis(listing.startTime, listing.samplingInterval, listing.keptSamples);
}

// ---------------------------------------------------------------------------
// Writing the parts of the picture

void writeStart(RecordSection &section) {
  const double width = sectionWidth(kPanels);
  const double height = sectionHeight(section.place, kCaptionLines);
  writeTexts(
      section.file,
      {R"(<?xml version="1.0" encoding="UTF-8"?>)"
       "\n"
       R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
       R"( version="1.1" width=")",
       coordinateText(width), R"(" height=")", coordinateText(height), R"(" viewBox="0 0 )",
       coordinateText(width), " ", coordinateText(height),
       "\">\n"
       R"(<rect width="100%" height="100%" fill="#ffffff"/>)"
       "\n<defs>\n"});
}

// One <use> per trace in each panel, clipped to the panel, moves the path of
// the trace's component from its origin to the start of its baseline.
void writeTraces(RecordSection &section) {
  TextSink &out = section.file;
  const NumberText scale = generalText(1.0 / kPathUnits, 6);
  for (int c = 0; c < kPanels; ++c) {
    const char id = kComponentLetters[c];
    writeTexts(out, {R"(<clipPath id="panel-)",
                     {&id, 1},
                     R"("><rect x=")",
                     coordinateText(panelLeft(c)),
                     R"(" y=")",
                     coordinateText(kSectionTop),
                     R"(" width=")",
                     coordinateText(kPanelWidth),
                     R"(" height=")",
                     coordinateText(section.place.panelHeight),
                     "\"/></clipPath>\n"});
    writeTexts(out, {R"(<g clip-path="url(#panel-)",
                     {&id, 1},
                     R"lit()" fill="none" stroke="#1c3f7a" stroke-width=")lit",
                     coordinateText(0.8 * kPathUnits),
                     R"(" stroke-linejoin="round" stroke-linecap="round">)"
                     "\n"});
    for (int k = 0; k < section.traces; ++k)
      writeTexts(out, {R"(<use xlink:href="#t)",
                       integerText(section.order[k] + 1),
                       {&id, 1},
                       R"(" transform="translate()",
                       coordinateText(panelLeft(c)),
                       " ",
                       coordinateText(section.rows[k]),
                       ") scale(",
                       scale,
                       ")\"/>\n"});
    writeTexts(out, {"</g>\n"});
  }
}

void writeLabel(TextSink &out, double x, double y, std::string_view anchor, std::string_view text) {
  writeTexts(out, {R"(<text x=")", coordinateText(x), R"(" y=")", coordinateText(y),
                   R"(" text-anchor=")", anchor, "\">", text, "</text>\n"});
}

void writeTick(TextSink &out, double x1, double y1, double x2, double y2) {
  writeTexts(out, {R"(<line x1=")", coordinateText(x1), R"(" y1=")", coordinateText(y1),
                   R"(" x2=")", coordinateText(x2), R"(" y2=")", coordinateText(y2), "\"/>\n"});
}

void writeFramesAndAxes(RecordSection &section, const Axis &distances) {
  TextSink &out = section.file;
  const SectionPlacement &place = section.place;
  const double bottom = kSectionTop + section.place.panelHeight;
  const AxisTicks time = ticksOf(listingTime(section.listing));
  const AxisTicks distance = ticksOf(distances);
  writeTexts(out, {R"(<g fill="none" stroke="#000000" stroke-width="1">)"
                   "\n"});
  for (int c = 0; c < kPanels; ++c) {
    writeTexts(out, {R"(<rect x=")", coordinateText(panelLeft(c)), R"(" y=")",
                     coordinateText(kSectionTop), R"(" width=")", coordinateText(kPanelWidth),
                     R"(" height=")", coordinateText(section.place.panelHeight), "\"/>\n"});
    for (int i = 0; i < time.count; ++i) {
      const double x = panelLeft(c) + time.places[i] * kPanelWidth;
      writeTick(out, x, bottom, x, bottom + 5.0);
    }
    for (int i = 0; i < distance.count; ++i) {
      const double y = place.top + distance.places[i] * (place.bottom - place.top);
      writeTick(out, panelLeft(c) - 5.0, y, panelLeft(c), y);
    }
  }
  writeTexts(out, {"</g>\n"
                   R"(<g font-family="sans-serif" font-size="10" fill="#000000">)"
                   "\n"});
  const int labelEvery = labelStride(time, kPanelWidth);
  for (int c = 0; c < kPanels; ++c) {
    for (int i = 0; i < time.count; i += labelEvery)
      writeLabel(out, panelLeft(c) + time.places[i] * kPanelWidth, bottom + 16.0, "middle",
                 time.labels[i]);
    writeLabel(out, panelLeft(c) + kPanelWidth / 2.0, bottom + 32.0, "middle", "time (s)");
  }
  for (int i = 0; i < distance.count; ++i) {
    const double y = place.top + distance.places[i] * (place.bottom - place.top);
    writeLabel(out, kSectionLeft - 8.0, y + 3.5, "end", distance.labels[i]);
  }
  writeTexts(out, {R"(<text transform="translate(20 )",
                   coordinateText(kSectionTop + section.place.panelHeight / 2.0),
                   R"x() rotate(-90)" text-anchor="middle">distance (km)</text>)x"
                   "\n</g>\n"});
}

// Distance and azimuth beside the Z panel, for each trace whose baseline is
// far enough below the last one labelled.
void writeTraceLabels(RecordSection &section) {
  TextSink &out = section.file;
  writeTexts(out, {R"(<g font-family="sans-serif" font-size="9" fill="#333333">)"
                   "\n"});
  double lastLabelled = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < section.traces; ++k) {
    const double y = section.rows[k];
    if (y - lastLabelled < kLabelSpacing)
      continue;
    lastLabelled = y;
    const int trace = section.order[k];
    writeTexts(out, {R"(<text x=")", coordinateText(panelLeft(2) + kPanelWidth + 6.0), R"(" y=")",
                     coordinateText(y + 3.0), "\">", shortestText(section.distances[trace]),
                     " km, ", shortestText(section.azimuths[trace]), "&#176;</text>\n"});
  }
  writeTexts(out, {"</g>\n"});
}

std::string parameterText(const SectionListing &listing) {
  std::string text =
      "Runstring parameters: baseline count " + std::to_string(listing.baselineCount) +
      (listing.baselineCount > 0 ? "" : " (no trend removal)") + ", sample limit " +
      std::to_string(listing.sampleLimit) + (listing.sampleLimit > 0 ? "" : " (none)");
  return text + ".";
}

void writeHeadingAndCaption(RecordSection &section, int offset) {
  TextSink &out = section.file;
  writeTexts(out, {R"(<g font-family="sans-serif" fill="#000000">)"
                   "\n"
                   R"(<text x=")",
                   coordinateText(kSectionLeft), R"(" y="30" font-size="15" font-weight="bold">)",
                   xmlText(section.title), "</text>\n"});
  for (int c = 0; c < kPanels; ++c)
    writeTexts(out, {R"(<text x=")", coordinateText(panelLeft(c) + kPanelWidth / 2.0), R"(" y=")",
                     coordinateText(kSectionTop - 9.0),
                     R"(" font-size="13" font-weight="bold" text-anchor="middle">)",
                     std::string_view(&kComponentNames[c], 1), "</text>\n"});
  const Axis time = listingTime(section.listing);
  const auto counted = [](std::int64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
  };
  const std::string lines[kCaptionLines] = {
      "The kept samples after trend removal, as the trace files hold them; each trace is scaled to "
      "its own largest absolute value, samples that are not finite leave gaps.",
      parameterText(section.listing) + " " + counted(section.traces, "trace") + " of " +
          counted(section.listing.keptSamples, "sample") + ", time " +
          std::string(std::string_view(shortestText(static_cast<float>(time.from)))) + " s to " +
          std::string(std::string_view(shortestText(static_cast<float>(time.to)))) + " s.",
      (offset > 0
           ? counted(offset, "trace") + " at the same or nearly the same distance as another " +
                 (offset == 1 ? "is" : "are") + " offset vertically to stay apart. "
           : std::string()) +
          "Labels give distance and azimuth where there is room."};
  const double first = kSectionTop + section.place.panelHeight + kBelowPanels + kCaptionLine;
  for (int i = 0; i < kCaptionLines; ++i)
    writeTexts(out, {R"(<text x="12" y=")", coordinateText(first + i * kCaptionLine),
                     R"(" font-size="11">)", xmlText(lines[i]), "</text>\n"});
  writeTexts(out, {"</g>\n"});
}

} // namespace

bool openRecordSection(RecordSection &section, const char *path,
                       const ProtectedFiles &protectedFiles, std::string &failure) {
  section.path = path;
  OutputFile file;
  if (!openOutputFile(AT_FDCWD, path, quoted(path), "the record section would replace it",
                      Emptying::WhenOpened, protectedFiles, file, failure))
    return false;
  section.file = TextSink{file.descriptor, section.buffer};
  return true;
}

void beginRecordSection(RecordSection &section, const SectionListing &listing) {
  section.title = listing.title;
  while (!section.title.empty() && section.title.back() == ' ')
    section.title.pop_back();
  section.listing = listing;
  section.listing.title = section.title;
  section.place = placementFor(listing.traceCount);
  section.traces = 0;
  writeStart(section);
}

void addSectionTrace(RecordSection &section, const SectionTrace &trace) {
  if (section.traces == kMaxTraces)
    return;
  section.distances[section.traces] = trace.distance;
  section.azimuths[section.traces++] = trace.azimuth;
}

void drawSectionComponent(RecordSection &section, int component, std::span<const float> samples) {
  if (section.traces == 0 || component < 0 || component > 2)
    return;
  const std::int32_t kept = std::max(section.listing.keptSamples, 0);
  const std::size_t used = decimateToColumns(
      samples.first(std::min(samples.size(), static_cast<std::size_t>(kept))), section.columns);
  const std::span<const ColumnExtremes> columns(section.columns.data(), used);
  const double magnitude = largestMagnitude(columns);
  // A single sample stands in the middle, where its time axis has its one tick.
  const double across = kPathUnits * kPanelWidth / std::max(kept - 1, 1);
  const double shift = kept == 1 ? kPathUnits * kPanelWidth / 2.0 : 0.0;
  const double up = magnitude > 0.0 ? -kPathUnits * section.place.amplitude / magnitude : 0.0;

  char *const begin = section.pathText.data();
  char *const end = begin + section.pathText.size();
  char *out = begin;
  const auto text = [&](std::string_view part) {
    std::memcpy(out, part.data(), part.size());
    out += part.size();
  };
  text(R"(<path id="t)");
  out = std::to_chars(out, end, section.traces).ptr;
  *out++ = kComponentLetters[component];
  text(R"(" d=")");
  int subpathPoints = 0;
  const auto point = [&](std::int32_t index, float value) {
    *out++ = subpathPoints++ == 0 ? 'M' : 'L';
    out = std::to_chars(out, end, static_cast<int>(std::nearbyint(shift + index * across))).ptr;
    *out++ = ' ';
    out = std::to_chars(out, end, static_cast<int>(std::nearbyint(value * up))).ptr;
  };
  // A lone point is drawn as a short level stroke through it.
  const auto endSubpath = [&] {
    if (subpathPoints == 1)
      text("m-20 0h40");
    subpathPoints = 0;
  };
  for (const ColumnExtremes &column : columns) {
    if (column.gap || column.lowIndex < 0) {
      endSubpath();
      continue;
    }
    const bool lowFirst = column.lowIndex <= column.highIndex;
    point(lowFirst ? column.lowIndex : column.highIndex, lowFirst ? column.low : column.high);
    if (column.lowIndex != column.highIndex)
      point(lowFirst ? column.highIndex : column.lowIndex, lowFirst ? column.high : column.low);
  }
  endSubpath();
  text("\"/>\n");
  writeTexts(section.file, {std::string_view(begin, static_cast<std::size_t>(out - begin))});
}

bool finishRecordSection(RecordSection &section, std::string &failure) {
  writeTexts(section.file, {"</defs>\n"});
  const std::span<const float> distances(section.distances.data(),
                                         static_cast<std::size_t>(section.traces));
  const Axis distanceRange = distanceAxis(distances);
  const int offset = placeRows(distances, distanceRange, section.place, section.order, section.rows,
                               section.blocks);
  writeTraces(section);
  writeFramesAndAxes(section, distanceRange);
  writeTraceLabels(section);
  writeHeadingAndCaption(section, offset);
  writeTexts(section.file, {"</svg>\n"});
  if (!closeSink(section.file)) {
    failure = systemFailure(quoted(section.path), "write", section.file.error);
    return false;
  }
  return true;
}

void abandonRecordSection(RecordSection &section) {
  if (section.file.descriptor >= 0)
    closeSink(section.file);
}

} // namespace zk
