#include "output/section/section_moveout.h"

#include "output/section/moveout_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace zk {
namespace {

constexpr const char *kMoveoutColour = "#c8281e";
constexpr double kLabelCharacter = 5.0; // about, of the 9-pixel labels
constexpr double kLabelLine = 10.0;

// The line's time at distance `x`, on the axis's own time.
double moveoutTime(const SectionOptions &options, double velocity, double x) {
  const double reduced = options.reduction > 0.0 ? std::fabs(x) / options.reduction : 0.0;
  return std::fabs(x) / velocity - reduced;
}

double timeX(const Axis &time, int panel, double t) {
  return panelLeft(panel) + (t - time.from) / (time.to - time.from) * kPanelWidth;
}

Box panelBox(int panel, const SectionPlacement &place) {
  return {panelLeft(panel), panelLeft(panel) + kPanelWidth, kSectionTop,
          kSectionTop + place.panelHeight};
}

// The lines or marks of a panel, clipped to it.
void openStrokes(TextSink &out, char panel, std::string_view width) {
  writeTexts(out, {R"(<g clip-path="url(#panel-)",
                   {&panel, 1},
                   R"lit()" fill="none" stroke=")lit",
                   kMoveoutColour,
                   R"(" stroke-width=")",
                   width,
                   "\">\n"});
}

// Their labels, in the lines' colour.
void closeStrokesOpenLabels(TextSink &out) {
  writeTexts(out, {"</g>\n"
                   R"(<g font-family="sans-serif" font-size="9" fill=")",
                   kMoveoutColour, "\">\n"});
}

// About, of "<V> km/s" in 9-pixel type.
double labelWidth(double velocity) {
  return kLabelCharacter * static_cast<double>(std::string_view(shortestText(velocity)).size() + 5);
}

void writeLabel(TextSink &out, Point at, std::string_view anchor, double velocity) {
  writeTexts(out, {R"(<text x=")", coordinateText(at.x), R"(" y=")", coordinateText(at.y),
                   R"(" text-anchor=")", anchor, "\">", shortestText(velocity), " km/s</text>\n"});
}

// Each line from the panel's top to its bottom, through t = 0 at x = 0 where
// the distances change sign there, and its label at the far end of what the
// panel shows of it, inside the panel.
void writeLines(TextSink &out, const SectionFrame &frame, const Axis &vertical) {
  const SectionPlacement &place = frame.place;
  const SectionOptions &options = frame.options;
  const auto distanceAt = [&](double y) {
    return vertical.from +
           (y - place.top) / (place.bottom - place.top) * (vertical.to - vertical.from);
  };
  const double top = kSectionTop;
  const double bottom = kSectionTop + place.panelHeight;
  const double topDistance = distanceAt(top);
  const double bottomDistance = distanceAt(bottom);
  const bool crossesZero = (topDistance < 0.0) != (bottomDistance < 0.0);
  const double zeroY = place.top + (0.0 - vertical.from) / (vertical.to - vertical.from) *
                                       (place.bottom - place.top);
  // The far end is the one of larger |x|: below, unless the distances grow
  // more negative downwards.
  const bool farBelow = std::fabs(bottomDistance) >= std::fabs(topDistance);
  for (int c = 0; c < panelCount(options); ++c) {
    openStrokes(out, options.panels.letters[c], "1.2");
    std::array<MoveoutPolyline, kMostMoveoutLines> polylines{};
    for (int v = 0; v < options.lines.count; ++v) {
      const double velocity = options.lines.velocities[v];
      const Point first{timeX(frame.time, c, moveoutTime(options, velocity, topDistance)), top};
      const Point last{timeX(frame.time, c, moveoutTime(options, velocity, bottomDistance)),
                       bottom};
      const Point middle{timeX(frame.time, c, moveoutTime(options, velocity, 0.0)), zeroY};
      writeTexts(out,
                 {R"(<polyline points=")", coordinateText(first.x), ",", coordinateText(first.y)});
      if (crossesZero)
        writeTexts(out, {" ", coordinateText(middle.x), ",", coordinateText(middle.y)});
      writeTexts(out, {" ", coordinateText(last.x), ",", coordinateText(last.y), "\"/>\n"});
      polylines[v] = {first, crossesZero ? middle : first, last};
    }
    closeStrokesOpenLabels(out);
    const Box panel = panelBox(c, place);
    std::array<LabelPlace, kMostMoveoutLines> placed{};
    std::size_t labels = 0;
    for (int v = 0; v < options.lines.count; ++v) {
      // The straight part that holds the far end, from its bend (or the near end).
      const MoveoutPolyline &line = polylines[v];
      Point near = farBelow || crossesZero ? line[1] : line[2];
      Point far = farBelow ? line[2] : line[0];
      // A line end beyond the doubles has no place to label.
      if (!clipToBox(near, far, panel) || !std::isfinite(far.x) || !std::isfinite(far.y))
        continue;
      const double velocity = options.lines.velocities[v];
      const std::optional<LabelPlace> label =
          placeLabel(near, far, labelWidth(velocity), panel, std::span(placed).first(labels),
                     std::span(polylines).first(static_cast<std::size_t>(options.lines.count)));
      if (!label)
        continue;
      placed[labels++] = *label;
      writeLabel(out, {label->anchoredAtRight ? label->right : label->left, label->baseline},
                 label->anchoredAtRight ? "end" : "start", velocity);
    }
    writeTexts(out, {"</g>\n"});
  }
}

// A short mark across each trace's baseline at its own |x|/V, labelled
// above the top trace; a label that would run into one to its left goes a
// line higher.
void writeMarks(TextSink &out, const SectionFrame &frame, const SectionTraces &traces) {
  const SectionOptions &options = frame.options;
  const double half = std::clamp(0.5 * frame.place.amplitude, 3.0, 8.0);
  for (int c = 0; c < panelCount(options); ++c) {
    openStrokes(out, options.panels.letters[c], "1.5");
    for (int v = 0; v < options.lines.count; ++v)
      for (int k = 0; k < traces.counts.drawn; ++k) {
        const double x = timeX(
            frame.time, c,
            moveoutTime(options, options.lines.velocities[v], traces.distances[traces.order[k]]));
        if (!std::isfinite(x))
          continue;
        writeTexts(out, {R"(<line x1=")", coordinateText(x), R"(" y1=")",
                         coordinateText(traces.rows[k] - half), R"(" x2=")", coordinateText(x),
                         R"(" y2=")", coordinateText(traces.rows[k] + half), "\"/>\n"});
      }
    closeStrokesOpenLabels(out);
    // The top trace's marks from left to right.
    const int count = traces.counts.drawn > 0 ? options.lines.count : 0;
    std::array<double, kMostMoveoutLines> xs{};
    std::array<int, kMostMoveoutLines> byX{};
    for (int v = 0; v < count; ++v) {
      xs[v] = timeX(
          frame.time, c,
          moveoutTime(options, options.lines.velocities[v], traces.distances[traces.order[0]]));
      byX[v] = v;
    }
    // At most eight: sorted by insertion (std::sort's unrolled start trips
    // GCC's bounds warning on so short an array).
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && xs[byX[j - 1]] > xs[byX[j]]; --j)
        std::swap(byX[j - 1], byX[j]);
    // The right end of the latest label on each line of labels.
    std::array<double, kMostMoveoutLines> reach;
    reach.fill(-std::numeric_limits<double>::infinity());
    for (int i = 0; i < count; ++i) {
      const int v = byX[i];
      if (!std::isfinite(xs[v]) || xs[v] < panelLeft(c) || xs[v] > panelLeft(c) + kPanelWidth)
        continue;
      const double velocity = options.lines.velocities[v];
      const double width = labelWidth(velocity);
      int level = 0;
      while (level + 1 < kMostMoveoutLines && reach[level] > xs[v] - width / 2.0)
        ++level;
      reach[level] = xs[v] + width / 2.0;
      writeLabel(out, {xs[v], traces.rows[0] - half - 3.0 - kLabelLine * level}, "middle",
                 velocity);
    }
    writeTexts(out, {"</g>\n"});
  }
}

} // namespace

void writeMoveoutLines(TextSink &out, const SectionFrame &frame, const SectionTraces &traces,
                       const Axis &vertical) {
  if (frame.options.lines.count == 0 || !frame.time.spans())
    return;
  if (frame.options.order == SectionOrder::distance && vertical.spans())
    writeLines(out, frame, vertical);
  else
    writeMarks(out, frame, traces);
}

} // namespace zk
