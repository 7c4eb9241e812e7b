/*
 * Writes the SVG markup of a record section: the document's start, references to trace paths,
 * frames, axes, labels and caption. writeSectionStart leaves <svg> and <defs> open and no function
 * here closes them, so the caller fills <defs> with the paths and closes both. SVG paints in
 * document order, so what a later call writes lies over what came before. The functions share only
 * the sink, and they agree on positions because each takes them from the frame and the same layout
 * constants.
 */
#include "output/section/section_svg.h"

#include "format/number_text.h"
#include "output/section/xml_text.h"

#include <limits>
#include <string>
#include <string_view>

namespace zk {
namespace {

// One <use> per trace and path kind, moving the path of the trace's
// component from its origin to the start of its baseline.
void writeUses(TextSink &out, const SectionTraces &traces, char kind, char letter, double left) {
  // The paths are drawn in units of 1/kPathUnits, which this scale undoes. It is the same for
  // every trace, so its text is made once, before the loop.
  const NumberText scale = generalText(1.0 / kPathUnits, 6);
  // k counts rows from the picture's order, and order[k] is the index by which numbers, distances
  // and azimuths are read; rows is read by k itself. The reference is kind, number, letter: kind
  // t, number 12 and letter z give #t12z, which must match a path's id in <defs>. The scale acts
  // on the path before the translation, so the translation is in picture units.
  for (int k = 0; k < traces.counts.drawn; ++k)
    writeTexts(out, {R"(<use xlink:href="#)",
                     {&kind, 1},
                     integerText(traces.numbers[traces.order[k]]),
                     {&letter, 1},
                     R"(" transform="translate()",
                     coordinateText(left),
                     " ",
                     coordinateText(traces.rows[k]),
                     ") scale(",
                     scale,
                     ")\"/>\n"});
}

// The text enters the markup as it stands, so whatever may hold markup characters has to pass
// through xmlText first, as the time title does.
void writeLabel(TextSink &out, double x, double y, std::string_view anchor, std::string_view text) {
  writeTexts(out, {R"(<text x=")", coordinateText(x), R"(" y=")", coordinateText(y),
                   R"(" text-anchor=")", anchor, "\">", text, "</text>\n"});
}

// The line has no stroke of its own and takes it from the enclosing group; outside a group that
// sets one it would be invisible.
void writeTick(TextSink &out, double x1, double y1, double x2, double y2) {
  writeTexts(out, {R"(<line x1=")", coordinateText(x1), R"(" y1=")", coordinateText(y1),
                   R"(" x2=")", coordinateText(x2), R"(" y2=")", coordinateText(y2), "\"/>\n"});
}

// The escaped bytes are a minus sign in UTF-8, the encoding the XML declaration names. A reduction
// of 8 is divided into |x| in the title, just as reductionShift does with the distance.
std::string timeTitle(const SectionOptions &options) {
  if (options.reduction > 0.0)
    return "t \xE2\x88\x92 |x|/" + shortestString(options.reduction) + " km/s (s)";
  return "time (s)";
}

// Distance ticks at round values; azimuth ticks at the quarters of the compass.
AxisTicks verticalTicks(const SectionOptions &options, const Axis &vertical) {
  if (options.order == SectionOrder::distance)
    return ticksOf(vertical);
  // The vertical axis is not consulted for azimuths: they always span the full circle, so 90
  // degrees lies at 0.25 of the height and 0 and 360 at its two ends.
  AxisTicks ticks;
  for (const int degrees : {0, 90, 180, 270, 360}) {
    ticks.places[ticks.count] = degrees / 360.0;
    ticks.labels[ticks.count++] = integerText(degrees);
  }
  return ticks;
}

std::string_view verticalTitle(const SectionOptions &options) {
  return options.order == SectionOrder::distance ? "distance (km)" : "azimuth (\xC2\xB0)";
}

} // namespace

// The height is fixed here, before the caption is written, so captionLines must equal the number
// of lines later given to writeHeadingAndCaption; with too small a count the last lines would fall
// outside the picture.
void writeSectionStart(TextSink &out, const SectionFrame &frame, int captionLines) {
  const double width = pictureWidth(frame.options);
  const double height = sectionHeight(frame.place, captionLines);
  writeTexts(
      out, {R"(<?xml version="1.0" encoding="UTF-8"?>)"
            "\n"
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
            R"( version="1.1" width=")",
            coordinateText(width), R"(" height=")", coordinateText(height), R"(" viewBox="0 0 )",
            coordinateText(width), " ", coordinateText(height),
            "\">\n"
            R"(<rect width="100%" height="100%" fill="#ffffff"/>)"
            "\n<defs>\n"});
}

void writeSectionTraces(TextSink &out, const SectionFrame &frame, const SectionTraces &traces) {
  for (int c = 0; c < panelCount(frame.options); ++c) {
    const char id = frame.options.panels.letters[c];
    // The clip rectangle is in picture units. It is applied to the group around the traces and not
    // to each <use>, whose own translation and scale would move and shrink the rectangle too.
    writeTexts(out, {R"(<clipPath id="panel-)",
                     {&id, 1},
                     R"("><rect x=")",
                     coordinateText(panelLeft(c)),
                     R"(" y=")",
                     coordinateText(kSectionTop),
                     R"(" width=")",
                     coordinateText(kPanelWidth),
                     R"(" height=")",
                     coordinateText(frame.place.panelHeight),
                     "\"/></clipPath>\n"});
    if (frame.options.fill) {
      // The raw string needs a delimiter of its own because its text contains a closing
      // parenthesis followed by a quote, which would end a plain one.
      writeTexts(out, {R"(<g clip-path="url(#panel-)",
                       {&id, 1},
                       R"lit()" fill=")lit",
                       kFillColour,
                       R"(" stroke="none">)",
                       "\n"});
      writeUses(out, traces, 'f', id, panelLeft(c));
      writeTexts(out, {"</g>\n"});
    }
    // The scale of each <use> shrinks the stroke along with the path, so the width is given in
    // path units: 0.8 * kPathUnits comes out 0.8 wide in the picture.
    writeTexts(out, {R"(<g clip-path="url(#panel-)",
                     {&id, 1},
                     R"lit()" fill="none" stroke=")lit",
                     kStrokeColour,
                     R"(" stroke-width=")",
                     coordinateText(0.8 * kPathUnits),
                     R"(" stroke-linejoin="round" stroke-linecap="round">)"
                     "\n"});
    writeUses(out, traces, 't', id, panelLeft(c));
    writeTexts(out, {"</g>\n"});
  }
}

void writeFramesAndAxes(TextSink &out, const SectionFrame &frame, const Axis &vertical) {
  const SectionPlacement &place = frame.place;
  const double bottom = kSectionTop + place.panelHeight;
  const AxisTicks time = ticksOf(frame.time);
  const AxisTicks downTicks = verticalTicks(frame.options, vertical);
  const int panels = panelCount(frame.options);
  writeTexts(out, {R"(<g fill="none" stroke="#000000" stroke-width="1">)"
                   "\n"});
  for (int c = 0; c < panels; ++c) {
    writeTexts(out, {R"(<rect x=")", coordinateText(panelLeft(c)), R"(" y=")",
                     coordinateText(kSectionTop), R"(" width=")", coordinateText(kPanelWidth),
                     R"(" height=")", coordinateText(place.panelHeight), "\"/>\n"});
    for (int i = 0; i < time.count; ++i) {
      // Tick places are fractions of the axis: 0.25 lies a quarter of the panel's width from its
      // left edge.
      const double x = panelLeft(c) + time.places[i] * kPanelWidth;
      writeTick(out, x, bottom, x, bottom + 5.0);
    }
    for (int i = 0; i < downTicks.count; ++i) {
      // Fractions run from place.top to place.bottom, not between the frame's edges. The labels
      // further down repeat this formula and must change with it.
      const double y = place.top + downTicks.places[i] * (place.bottom - place.top);
      writeTick(out, panelLeft(c) - 5.0, y, panelLeft(c), y);
    }
  }
  writeTexts(out, {"</g>\n"
                   R"(<g font-family="sans-serif" font-size="10" fill="#000000">)"
                   "\n"});
  // Every tick is drawn but only each labelEvery-th is labelled; the loop needs a stride of at
  // least 1 to advance.
  const int labelEvery = labelStride(time, kPanelWidth);
  const std::string title = timeTitle(frame.options);
  for (int c = 0; c < panels; ++c) {
    for (int i = 0; i < time.count; i += labelEvery)
      writeLabel(out, panelLeft(c) + time.places[i] * kPanelWidth, bottom + 16.0, "middle",
                 time.labels[i]);
    writeLabel(out, panelLeft(c) + kPanelWidth / 2.0, bottom + 32.0, "middle", xmlText(title));
  }
  // The ticks stand at every panel, their labels only left of the first.
  for (int i = 0; i < downTicks.count; ++i) {
    const double y = place.top + downTicks.places[i] * (place.bottom - place.top);
    writeLabel(out, kSectionLeft - 8.0, y + 3.5, "end", downTicks.labels[i]);
  }
  // The rotation acts about the translated point, so the title reads upwards, centred on the
  // panels' height.
  writeTexts(out, {R"(<text transform="translate(20 )",
                   coordinateText(kSectionTop + place.panelHeight / 2.0),
                   R"x() rotate(-90)" text-anchor="middle">)x", verticalTitle(frame.options),
                   "</text>\n</g>\n"});
}

void writeTraceLabels(TextSink &out, const SectionFrame &frame, const SectionTraces &traces) {
  writeTexts(out, {R"(<g font-family="sans-serif" font-size="9" fill="#333333">)"
                   "\n"});
  // Minus infinity lets the first row pass the spacing test wherever it lies.
  double lastLabelled = -std::numeric_limits<double>::infinity();
  const double x = panelLeft(panelCount(frame.options) - 1) + kPanelWidth + 6.0;
  for (int k = 0; k < traces.counts.drawn; ++k) {
    const double y = traces.rows[k];
    // The gap is measured from the last label written, not from the last row: with a spacing of
    // 10, rows at 0, 6 and 12 get labels at 0 and 12. Rows must come in increasing y, as a step
    // back gives a negative gap and no label.
    if (y - lastLabelled < kLabelSpacing)
      continue;
    lastLabelled = y;
    const int trace = traces.order[k];
    writeTexts(out, {R"(<text x=")", coordinateText(x), R"(" y=")", coordinateText(y + 3.0), "\">",
                     shortestText(traces.distances[trace]), " km, ",
                     shortestText(traces.azimuths[trace]), "&#176;</text>\n"});
  }
  writeTexts(out, {"</g>\n"});
}

void writeHeadingAndCaption(TextSink &out, const SectionFrame &frame,
                            const SectionCaption &caption) {
  writeTexts(out, {R"(<g font-family="sans-serif" fill="#000000">)"
                   "\n"
                   R"(<text x=")",
                   coordinateText(kSectionLeft), R"(" y="30" font-size="15" font-weight="bold">)",
                   xmlText(frame.title), "</text>\n"});
  for (int c = 0; c < panelCount(frame.options); ++c) {
    // The view written below points at this variable, so it has to be a named local that outlives
    // the call.
    const char name = panelName(frame.options.panels.letters[c]);
    writeTexts(out, {R"(<text x=")", coordinateText(panelLeft(c) + kPanelWidth / 2.0), R"(" y=")",
                     coordinateText(kSectionTop - 9.0),
                     R"(" font-size="13" font-weight="bold" text-anchor="middle">)",
                     std::string_view(&name, 1), "</text>\n"});
  }
  // The baseline of the first caption line; line i lies i * kCaptionLine below it.
  const double first = kSectionTop + frame.place.panelHeight + kBelowPanels + kCaptionLine;
  for (std::size_t i = 0; i < caption.lines.size(); ++i)
    writeTexts(out, {R"(<text x=")", coordinateText(kCaptionLeft), R"(" y=")",
                     coordinateText(first + static_cast<double>(i) * kCaptionLine),
                     R"(" font-size="11">)", xmlText(caption.lines[i]), "</text>\n"});
  writeTexts(out, {"</g>\n"});
}

} // namespace zk
