#include "output/section/section_moveout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace zk {
namespace {

constexpr const char *kMoveoutColour = "#c8281e";
constexpr double kLabelInset = 4.0;     // from the line's visible end to its label
constexpr double kLabelCharacter = 5.0; // about, of the 9-pixel labels
constexpr double kLabelHeight = 7.0;    // of their digits above the baseline
constexpr double kLabelLine = 10.0;
constexpr double kLabelClearance = 2.0; // between a label and any line

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// The line's time at distance `x`, on the axis's own time.
double moveoutTime(const SectionOptions &options, double velocity, double x) {
  const double reduced = options.reduction > 0.0 ? std::fabs(x) / options.reduction : 0.0;
  return std::fabs(x) / velocity - reduced;
}

double timeX(const Axis &time, int panel, double t) {
  return panelLeft(panel) + (t - time.from) / (time.to - time.from) * kPanelWidth;
}

struct Box {
  double left, right, top, bottom;
};

// The part of segment a–b inside the box (Liang and Barsky): false when
// none of it is.
bool clipToBox(Point &a, Point &b, const Box &box) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  double enter = 0.0;
  double leave = 1.0;
  const std::array<std::array<double, 2>, 4> edges = {{
      {-dx, a.x - box.left},
      {dx, box.right - a.x},
      {-dy, a.y - box.top},
      {dy, box.bottom - a.y},
  }};
  for (const auto &[toward, room] : edges) {
    if (toward == 0.0) {
      if (room < 0.0)
        return false;
      continue;
    }
    const double at = room / toward;
    if (toward < 0.0)
      enter = std::max(enter, at);
    else
      leave = std::min(leave, at);
  }
  if (enter > leave)
    return false;
  const Point start = a;
  a = {start.x + enter * dx, start.y + enter * dy};
  b = {start.x + leave * dx, start.y + leave * dy};
  return true;
}

bool clipToPanel(Point &a, Point &b, int panel, const SectionPlacement &place) {
  return clipToBox(a, b,
                   {panelLeft(panel), panelLeft(panel) + kPanelWidth, kSectionTop,
                    kSectionTop + place.panelHeight});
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

// A label's left and right ends and baseline.
using LabelExtent = std::array<double, 3>;

// The label of width `width` of the line whose visible part in panel `panel`
// runs from `near` to `far`, at the far end, within the panel, beside the
// line: a line steeper than 45° has it on the side it comes from, moved
// across clear of it as far as the line leans over the label's height; a
// shallower one has it above or below, on the side it does not come from,
// where the panel has room. Moved a line further out while it would cover
// an earlier label or cross a line (`bends`: each line's two straight parts,
// above and below its bend at x = 0), as far as the panel allows.
LabelExtent placeLabel(Point near, Point far, double width, int panel, double top, double bottom,
                       std::span<const LabelExtent> placed,
                       std::span<const std::array<Point, 3>> bends) {
  const bool right = far.x >= near.x;
  const bool down = far.y >= near.y;
  const double lean = far.y != near.y ? std::fabs((far.x - near.x) / (far.y - near.y))
                                      : std::numeric_limits<double>::infinity();
  const auto baselineOf = [&](bool below) {
    return far.y + (below ? kLabelInset + kLabelHeight : -kLabelInset);
  };
  bool shallow = lean > 1.0;
  if (shallow) {
    const double flipped = baselineOf(down);
    shallow = flipped - kLabelHeight >= top && flipped <= bottom;
  }
  const bool below = shallow ? down : !down;
  // The label's anchor, its right end or its left, may lie here.
  const double lowest = panelLeft(panel) + (right ? width : 0.0);
  const double highest = panelLeft(panel) + kPanelWidth - (right ? 0.0 : width);
  LabelExtent label{};
  const auto placeAt = [&](double baseline) {
    const double reach =
        std::max(std::fabs(baseline - far.y), std::fabs(baseline - kLabelHeight - far.y));
    const double inset = kLabelInset + (shallow ? 0.0 : lean * reach);
    const double anchor = std::clamp(right ? far.x - inset : far.x + inset, lowest, highest);
    label = {right ? anchor - width : anchor, right ? anchor : anchor + width, baseline};
  };
  const auto coversALabel = [&]() {
    return std::any_of(placed.begin(), placed.end(), [&](const LabelExtent &other) {
      return label[0] < other[1] && label[1] > other[0] &&
             std::fabs(label[2] - other[2]) < kLabelLine;
    });
  };
  const auto crossesALine = [&]() {
    const Box box{label[0] - kLabelClearance, label[1] + kLabelClearance,
                  label[2] - kLabelHeight - kLabelClearance, label[2] + kLabelClearance};
    return std::any_of(bends.begin(), bends.end(), [&](const std::array<Point, 3> &line) {
      for (int part = 0; part < 2; ++part) {
        Point a = line[part];
        Point b = line[part + 1];
        if (clipToBox(a, b, box))
          return true;
      }
      return false;
    });
  };
  const auto moveOut = [&]() { placeAt(label[2] + (below ? kLabelLine : -kLabelLine)); };
  const double start = baselineOf(below);
  placeAt(start);
  while (coversALabel() || crossesALine()) {
    moveOut();
    // No place clear of the lines within the panel: clear of the labels
    // alone. (Written so that a baseline of NaN, too, ends the search.)
    if (!(label[2] - kLabelHeight >= top && label[2] <= bottom)) {
      placeAt(start);
      while (coversALabel())
        moveOut();
      break;
    }
  }
  return label;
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
  for (int c = 0; c < panelCount(options); ++c) {
    openStrokes(out, options.panels.letters[c], "1.2");
    std::array<std::array<Point, 2>, kMostMoveoutLines> ends{};
    std::array<std::array<Point, 3>, kMostMoveoutLines> bends{};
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
      // The far end is the one of larger |x|: below, unless the distances
      // grow more negative downwards.
      const bool farBelow = std::fabs(bottomDistance) >= std::fabs(topDistance);
      ends[v] = {farBelow ? (crossesZero ? middle : first) : (crossesZero ? middle : last),
                 farBelow ? last : first};
      bends[v] = {first, crossesZero ? middle : first, last};
    }
    closeStrokesOpenLabels(out);
    std::array<LabelExtent, kMostMoveoutLines> placed{};
    int labels = 0;
    for (int v = 0; v < options.lines.count; ++v) {
      auto [near, far] = ends[v];
      if (!clipToPanel(near, far, c, place))
        continue;
      const bool right = far.x >= near.x;
      const double velocity = options.lines.velocities[v];
      const LabelExtent label =
          placeLabel(near, far, labelWidth(velocity), c, top, bottom,
                     std::span(placed).first(static_cast<std::size_t>(labels)),
                     std::span(bends).first(static_cast<std::size_t>(options.lines.count)));
      placed[labels++] = label;
      writeLabel(out, {right ? label[1] : label[0], label[2]}, right ? "end" : "start", velocity);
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
