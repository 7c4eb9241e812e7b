// Where a moveout line's label goes: at the visible far end of its line,
// beside it, clear of every line of the panel and of the labels placed before
// it, inside the panel. Numbers in, numbers out, so that tables of cases test
// it without drawing.
#pragma once

#include <array>
#include <optional>
#include <span>

namespace zk {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct Box {
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
};

// The part of segment a–b inside the box (Liang and Barsky): false when none
// of it is.
bool clipToBox(Point &a, Point &b, const Box &box);

// A line as its panel draws it: from the panel's top through its bend at
// x = 0 to the panel's bottom (without a bend, the middle point is the first).
using MoveoutPolyline = std::array<Point, 3>;

// A label's left and right ends (as far as its estimated width goes) and its
// baseline; its text is anchored at its right end or at its left.
struct LabelPlace {
  double left = 0.0;
  double right = 0.0;
  double baseline = 0.0;
  bool anchoredAtRight = false;
};

// The place of a label `width` wide for the line whose visible part in
// `panel` runs from `near` to `far` (the end farther from the source), both
// finite. The first place of these that lies in the panel clear of every
// line of `lines` and of every label of `placed`, each tried as it is and up
// to three label lines further out:
// - beside a line no shallower than 1 in 2, on the side it comes from,
//   across from it as far as it leans over the label's height;
// - beyond the far end, on the side the line does not come from, up or down;
// - beside it on the side it does not come from;
// - beside a shallow line, on the side it comes from, over or under it as
//   far as it rises across the label's width.
// Else the first of them clear of the labels alone, else the first in the
// panel; none when the panel has no room for the label beside the line.
std::optional<LabelPlace> placeLabel(Point near, Point far, double width, const Box &panel,
                                     std::span<const LabelPlace> placed,
                                     std::span<const MoveoutPolyline> lines);

} // namespace zk
