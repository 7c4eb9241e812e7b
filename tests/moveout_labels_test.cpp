// Where a moveout line's label goes, on small tables of lines in one panel.

#include "output/section/moveout_labels.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zk {
namespace {

constexpr Box kPanel{84.0, 444.0, 64.0, 304.0};
constexpr double kWidth = 40.0; // "6.1 km/s"

// A straight line without a bend.
MoveoutPolyline straight(Point from, Point to) {
  return {from, from, to};
}

struct Case {
  const char *what;
  Point near, far;
  std::vector<MoveoutPolyline> others; // the panel's other lines
  std::vector<LabelPlace> placed;      // the labels placed before
  std::optional<LabelPlace> expected;
};

TEST(MoveoutLabels, StandBesideTheFarEndClearOfLinesAndLabels) {
  const LabelPlace first{156.0, 196.0, 300.0, true};
  const Case cases[] = {
      {"vertical to the foot: left of it, as ever", {200, 64}, {200, 304}, {}, {}, first},
      {"1 in 1 to the foot: across as far as it leans over the label and its clearance",
       {100, 64},
       {340, 304},
       {},
       {},
       LabelPlace{283.0, 323.0, 300.0, true}},
      {"leaning left to the foot: right of it",
       {300, 64},
       {180, 304},
       {},
       {},
       LabelPlace{190.5, 230.5, 300.0, false}},
      {"shallow, out at the side: below its end",
       {84, 64},
       {444, 154},
       {},
       {},
       LabelPlace{400.0, 440.0, 165.0, true}},
      {"shallow, up and out at the side: above its end",
       {84, 244},
       {444, 154},
       {},
       {},
       LabelPlace{400.0, 440.0, 150.0, true}},
      {"shallow to the foot: beyond it on the other side",
       {84, 244},
       {324, 304},
       {},
       {},
       LabelPlace{328.0, 368.0, 300.0, false}},
      {"beside another line and its label: on the other side",
       {210, 64},
       {210, 304},
       {straight({200, 64}, {200, 304})},
       {first},
       LabelPlace{214.0, 254.0, 300.0, false}},
      {"a line further in from a label in its place, clear of the other line",
       {100, 64},
       {340, 304},
       {straight({84, 250}, {444, 250})},
       {LabelPlace{280.0, 320.0, 300.0, true}},
       LabelPlace{273.0, 313.0, 290.0, true}},
  };
  for (const Case &c : cases) {
    std::vector<MoveoutPolyline> lines = c.others;
    lines.push_back(straight(c.near, c.far));
    const std::optional<LabelPlace> label =
        placeLabel(c.near, c.far, kWidth, kPanel, c.placed, lines);
    ASSERT_EQ(label.has_value(), c.expected.has_value()) << c.what;
    if (!label)
      continue;
    EXPECT_DOUBLE_EQ(label->left, c.expected->left) << c.what;
    EXPECT_DOUBLE_EQ(label->right, c.expected->right) << c.what;
    EXPECT_DOUBLE_EQ(label->baseline, c.expected->baseline) << c.what;
    EXPECT_EQ(label->anchoredAtRight, c.expected->anchoredAtRight) << c.what;
  }
}

TEST(MoveoutLabels, NoneWhereThePanelHasNoRoomBesideTheLine) {
  const Box tiny{0.0, 30.0, 0.0, 30.0};
  const std::vector<MoveoutPolyline> lines = {straight({10, 0}, {10, 30})};
  EXPECT_FALSE(placeLabel({10, 0}, {10, 30}, kWidth, tiny, {}, lines).has_value());
}

} // namespace
} // namespace zk
