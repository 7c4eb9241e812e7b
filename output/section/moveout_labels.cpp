#include "output/section/moveout_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zk {
namespace {

constexpr double kLabelInset = 4.0;     // from the line's visible end to its label
constexpr double kLabelHeight = 7.0;    // of its digits above the baseline
constexpr double kLabelLine = 10.0;     // from one baseline to the next
constexpr double kLabelClearance = 2.0; // from any line, and from the panel's edge
constexpr double kLabelGap = 3.0;       // from the next label on a line of labels
// The width is estimated from a character count: on the side away from its
// anchor a label keeps a tenth more clear of the panel's edge, as a font may
// set the text wider.
constexpr double kWidthMargin = 0.1;
constexpr int kMostShifts = 3;
// A line shallower than this (across per down) takes no place across from it.
constexpr double kSteepestShift = 2.0;

enum class Spot { FromSide, Beyond, OtherSide, AcrossTheRise };
constexpr std::array<Spot, 4> kSpots = {Spot::FromSide, Spot::Beyond, Spot::OtherSide,
                                        Spot::AcrossTheRise};

struct LineEnd {
  Point far;
  bool right = false; // the line runs right towards its far end
  bool down = false;  // and down
  double lean = 0.0;  // across per down, infinite for a level line
};

bool applies(Spot spot, const LineEnd &end) {
  if (spot == Spot::FromSide)
    return end.lean <= kSteepestShift;
  if (spot == Spot::AcrossTheRise)
    return end.lean >= 1.0;
  return true;
}

// The place of `spot`, `shift` label lines further out.
LabelPlace placeAt(Spot spot, int shift, const LineEnd &end, double width) {
  const double out = kLabelLine * shift;
  // Inside: above the far end of a line that runs down to it, below one
  // that runs up; beyond: the other way.
  const auto inside = [&](double distance) {
    return end.down ? end.far.y - distance : end.far.y + distance + kLabelHeight;
  };
  const auto beyond = [&](double distance) {
    return end.down ? end.far.y + distance + kLabelHeight : end.far.y - distance;
  };
  double baseline = 0.0;
  double across = kLabelInset;
  bool fromSide = true; // the label on the side the line comes from, across
  switch (spot) {
  case Spot::FromSide:
    baseline = inside(kLabelInset + out);
    across += end.lean * (kLabelInset + kLabelHeight + kLabelClearance + out);
    break;
  case Spot::Beyond:
    baseline = beyond(kLabelInset + out);
    break;
  case Spot::OtherSide:
    baseline = inside(kLabelInset + out);
    fromSide = false;
    break;
  case Spot::AcrossTheRise:
    baseline = inside((kLabelInset + width) / end.lean + kLabelClearance + out);
    break;
  }
  const bool leftOfEnd = fromSide == end.right;
  const double anchor = leftOfEnd ? end.far.x - across : end.far.x + across;
  return leftOfEnd ? LabelPlace{anchor - width, anchor, baseline, true}
                   : LabelPlace{anchor, anchor + width, baseline, false};
}

// The anchored end is exact; the other one may lie further out.
bool inPanel(const LabelPlace &label, const Box &panel) {
  const double margin = kWidthMargin * (label.right - label.left);
  const double leftMargin = kLabelClearance + (label.anchoredAtRight ? margin : 0.0);
  const double rightMargin = kLabelClearance + (label.anchoredAtRight ? 0.0 : margin);
  return label.left - leftMargin >= panel.left && label.right + rightMargin <= panel.right &&
         label.baseline - kLabelHeight - kLabelClearance >= panel.top &&
         label.baseline + kLabelClearance <= panel.bottom;
}

bool coversALabel(const LabelPlace &label, std::span<const LabelPlace> placed) {
  return std::any_of(placed.begin(), placed.end(), [&](const LabelPlace &other) {
    return label.left < other.right + kLabelGap && label.right + kLabelGap > other.left &&
           std::fabs(label.baseline - other.baseline) < kLabelLine;
  });
}

bool crossesALine(const LabelPlace &label, std::span<const MoveoutPolyline> lines) {
  const Box box{label.left - kLabelClearance, label.right + kLabelClearance,
                label.baseline - kLabelHeight - kLabelClearance, label.baseline + kLabelClearance};
  return std::any_of(lines.begin(), lines.end(), [&](const MoveoutPolyline &line) {
    for (std::size_t part = 0; part < 2; ++part) {
      Point a = line[part];
      Point b = line[part + 1];
      if (clipToBox(a, b, box))
        return true;
    }
    return false;
  });
}

} // namespace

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

std::optional<LabelPlace> placeLabel(Point near, Point far, double width, const Box &panel,
                                     std::span<const LabelPlace> placed,
                                     std::span<const MoveoutPolyline> lines) {
  const LineEnd end{far, far.x >= near.x, far.y >= near.y,
                    far.y != near.y ? std::fabs((far.x - near.x) / (far.y - near.y))
                                    : std::numeric_limits<double>::infinity()};
  // Clear of lines and labels, then of labels alone, then anywhere in the panel.
  for (int pass = 0; pass < 3; ++pass)
    for (const Spot spot : kSpots) {
      if (!applies(spot, end))
        continue;
      for (int shift = 0; shift <= kMostShifts; ++shift) {
        const LabelPlace label = placeAt(spot, shift, end, width);
        if (inPanel(label, panel) && (pass == 2 || !coversALabel(label, placed)) &&
            (pass >= 1 || !crossesALine(label, lines)))
          return label;
      }
    }
  return std::nullopt;
}

} // namespace zk
