// Where a moveout line's label goes, on small tables of lines in one panel.

#include "output/section/moveout_labels.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zk {
namespace {

// Left, right, top and bottom: x runs from 84 to 444 and y grows downwards from 64 to 304, so a
// line ending at y = 304 reaches the foot.
constexpr Box kPanel{84.0, 444.0, 64.0, 304.0};
constexpr double kWidth = 40.0; // "6.1 km/s"

// A straight line without a bend.
MoveoutPolyline straight(Point from, Point to) {
  // The bend falls on the near end, so the stretch before it has no length.
  return {from, from, to};
}

struct Case {
  const char *what;
  Point near, far;
  LabelPlace expected;
  std::vector<MoveoutPolyline> others = {}; // the panel's other lines
  std::vector<LabelPlace> placed = {};      // the labels placed before
};

TEST(MoveoutLabels, StandBesideTheFarEndClearOfLinesAndLabels) {
  const LabelPlace first{156.0, 196.0, 300.0, true};
  const MoveoutPolyline firstLine = straight({200, 64}, {200, 304});
  // The numbers fit a gap of 4 from the line, taken 9 above the baseline. For the 1 in 1 line with
  // baseline 300 that is y = 291, where x = 327: the right edge is 323 and, 40 less, the left edge
  // 283. In the last case that place is taken, and the label stands 10 higher with its right edge
  // at 317 - 4 = 313.
  const Case cases[] = {
      {"vertical to the foot: left of it, as ever", {200, 64}, {200, 304}, first},
      {"1 in 1 to the foot: across as it leans", {100, 64}, {340, 304}, {283, 323, 300, true}},
      {"leaning left to the foot: right of it", {300, 64}, {180, 304}, {190.5, 230.5, 300, false}},
      {"shallow, out at the side: below its end", {84, 64}, {444, 154}, {400, 440, 165, true}},
      {"shallow, up out at the side: above it", {84, 244}, {444, 154}, {400, 440, 150, true}},
      {"shallow to the foot: the other side", {84, 244}, {324, 304}, {328, 368, 300, false}},
      {"beside another line and its label: the other side",
       {210, 64},
       {210, 304},
       {214, 254, 300, false},
       {firstLine},
       {first}},
      {"a label in its place: a line further in, clear of a level line",
       {100, 64},
       {340, 304},
       {273, 313, 290, true},
       {straight({84, 250}, {444, 250})},
       {{280, 320, 300, true}}},
  };
  for (const Case &c : cases) {
    std::vector<MoveoutPolyline> lines = c.others;
    // The line to be labelled is passed among the panel's lines too, after the others.
    lines.push_back(straight(c.near, c.far));
    const std::optional<LabelPlace> label =
        placeLabel(c.near, c.far, kWidth, kPanel, c.placed, lines);
    // ASSERT leaves the test here, before an empty optional would be dereferenced below.
    ASSERT_TRUE(label.has_value()) << c.what;
    EXPECT_DOUBLE_EQ(label->left, c.expected.left) << c.what;
    EXPECT_DOUBLE_EQ(label->right, c.expected.right) << c.what;
    EXPECT_DOUBLE_EQ(label->baseline, c.expected.baseline) << c.what;
    EXPECT_EQ(label->anchoredAtRight, c.expected.anchoredAtRight) << c.what;
  }
}

TEST(MoveoutLabels, NoneWhereThePanelHasNoRoomBesideTheLine) {
  const Box tiny{0.0, 30.0, 0.0, 30.0};
  const std::vector<MoveoutPolyline> lines = {straight({10, 0}, {10, 30})};
  // The label is 40 wide and the panel 30, so neither side can hold it and the answer is empty.
  EXPECT_FALSE(placeLabel({10, 0}, {10, 30}, kWidth, tiny, {}, lines).has_value());
}

} // namespace
} // namespace zk
