// The record section's geometry: ticks of every kind of axis, the baselines'
// room for any trace count, and where traces at awkward distances go.

#include "output/section/section_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SectionLayoutTicks, RoundValuesWithTheDigitsThatTellThemApart) {
  struct Case {
    const char *name;
    Axis axis;
    std::vector<std::string> labels;
    double firstPlace; // of the first tick, when there is one
    double lastPlace;
  };
  const Case cases[] = {
      {"ordinary", {0.0, 14.99}, {"0", "2", "4", "6", "8", "10", "12", "14"}, 0.0, 14.0 / 14.99},
      {"backwards: places fall", {10.0, 0.0}, {"0", "2", "4", "6", "8", "10"}, 1.0, 0.0},
      {"negative", {-3.0, 2.0}, {"-3", "-2", "-1", "0", "1", "2"}, 0.0, 1.0},
      {"tiny, far from zero",
       {1.0, 1.0 + 1e-12},
       {"1", "1.0000000000002", "1.0000000000004", "1.0000000000006", "1.0000000000008",
        "1.000000000001"},
       0.0,
       1.0},
      {"tiny, near zero", {0.0, 4e-7}, {"0", "1e-07", "2e-07", "3e-07", "4e-07"}, 0.0, 1.0},
      {"huge whole numbers",
       {0.0, 5e16},
       {"0", "10000000000000000", "20000000000000000", "30000000000000000", "40000000000000000",
        "50000000000000000"},
       0.0,
       1.0},
      {"beyond whole numbers: the digits down to the step's",
       {-1e300, 1e300},
       {"-1e+300", "-5e+299", "0", "5e+299", "1e+300"},
       0.0,
       1.0},
      {"zero length: the start in the middle", {2.5, 2.5}, {"2.5"}, 0.5, 0.5},
      {"infinite end: the start alone", {2.5, kInf}, {"2.5"}, 0.5, 0.5},
      {"a float's time alone: its own digits", {0.1f, 0.1f}, {"0.1"}, 0.5, 0.5},
      {"beyond the floats alone: the double's digits, never inf",
       {1e308, kNaN},
       {"1e+308"},
       0.5,
       0.5},
      {"minus zero alone: 0", {-0.0, -0.0}, {"0"}, 0.5, 0.5},
      {"no finite start", {kNaN, kNaN}, {}, 0, 0},
      {"infinite start", {-kInf, kInf}, {}, 0, 0},
  };
  for (const Case &c : cases) {
    const AxisTicks ticks = ticksOf(c.axis);
    std::vector<std::string> labels;
    for (int i = 0; i < ticks.count; ++i)
      labels.emplace_back(std::string_view(ticks.labels[i]));
    EXPECT_EQ(labels, c.labels) << c.name;
    if (ticks.count == 0)
      continue;
    EXPECT_DOUBLE_EQ(ticks.places[0], c.firstPlace) << c.name;
    EXPECT_DOUBLE_EQ(ticks.places[ticks.count - 1], c.lastPlace) << c.name;
  }
}

TEST(SectionLayoutTicks, WideLabelsGoOnEveryFewTicks) {
  // Eight-digit labels need 56 pixels; on a 360-pixel axis ticks 2 s apart
  // over 16 s are 45 pixels apart, 1 s apart over 5 s 72.
  EXPECT_EQ(labelStride(ticksOf({1e7, 1e7 + 16.0}), 360.0), 2);
  EXPECT_EQ(labelStride(ticksOf({1e7 + 16.0, 1e7}), 360.0), 2) << "backwards";
  EXPECT_EQ(labelStride(ticksOf({1e7, 1e7 + 5.0}), 360.0), 1);
  EXPECT_EQ(labelStride(ticksOf({2.5, 2.5}), 360.0), 1) << "one tick";
}

TEST(SectionLayoutPlacement, TheBaselinesHaveRoomForAnyTraceCount) {
  struct Case {
    int traces;
    SectionPlacement place;
  };
  // The panel grows 24 pixels a trace between 240 and 1440; the amplitude is
  // three quarters of a trace's share, 2 to 60; the outer baselines stay
  // amplitude + 4 inside the panel (64 to 64 + height); traces at one distance
  // 0.6 amplitudes apart, or closer where the panel cannot hold them.
  const Case cases[] = {
      {0, {240.0, 60.0, 0.0, 128.0, 240.0}},
      {1, {240.0, 60.0, 0.0, 128.0, 240.0}},
      {2, {240.0, 60.0, 36.0, 128.0, 240.0}},
      {10, {240.0, 180.0 / 11.0, 0.6 * 180.0 / 11.0, 68.0 + 180.0 / 11.0, 300.0 - 180.0 / 11.0}},
      {999, {1440.0, 2.0, 1428.0 / 998.0 < 1.2 ? 1428.0 / 998.0 : 1.2, 70.0, 1498.0}},
  };
  for (const Case &c : cases) {
    const SectionPlacement place = placementFor(c.traces);
    EXPECT_DOUBLE_EQ(place.panelHeight, c.place.panelHeight) << c.traces;
    EXPECT_DOUBLE_EQ(place.amplitude, c.place.amplitude) << c.traces;
    EXPECT_DOUBLE_EQ(place.separation, c.place.separation) << c.traces;
    EXPECT_DOUBLE_EQ(place.top, c.place.top) << c.traces;
    EXPECT_DOUBLE_EQ(place.bottom, c.place.bottom) << c.traces;
    if (c.traces > 1) { // every trace fits between the outer baselines
      EXPECT_LE((c.traces - 1) * place.separation, place.bottom - place.top + 1e-9) << c.traces;
    }
  }
}

TEST(SectionLayoutRows, TracesGoToTheirDistanceAndStayApart) {
  struct Case {
    const char *name;
    std::vector<float> distances;
    std::vector<int> order;
    std::vector<double> rows;
    int offset;
  };
  constexpr float kFloatInf = std::numeric_limits<float>::infinity();
  constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"none", {}, {}, {}, 0},
      {"one: the middle", {12.3f}, {0}, {184.0}, 0},
      {"in order of distance", {30.0f, 10.0f, 20.0f}, {1, 2, 0}, {113.0, 184.0, 255.0}, 0},
      // Four at one place spread evenly around the middle, 0.6 × 36 apart.
      {"equal distances",
       {50.0f, 50.0f, 50.0f, 50.0f},
       {0, 1, 2, 3},
       {184.0 - 32.4, 184.0 - 10.8, 184.0 + 10.8, 184.0 + 32.4},
       4},
      // Minus infinity at the top, plus infinity and NaN at the bottom after
      // the finite ones; 18 pixels apart, pushed inside the panel.
      {"infinite and undefined distances",
       {10.0f, kFloatInf, -kFloatInf, kFloatNaN, 20.0f},
       {2, 0, 4, 1, 3},
       {98.0, 116.0, 234.0, 252.0, 270.0},
       3},
  };
  for (const Case &c : cases) {
    const SectionPlacement place = placementFor(static_cast<int>(c.distances.size()));
    std::vector<int> order(c.distances.size());
    std::vector<double> rows(c.distances.size());
    std::vector<RowBlock> blocks(c.distances.size());
    const int offset =
        placeRows(c.distances, distanceAxis(c.distances), place, order, rows, blocks);
    EXPECT_EQ(order, c.order) << c.name;
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
      EXPECT_NEAR(rows[k], c.rows[k], 1e-9) << c.name << " row " << k;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

TEST(SectionLayoutRows, TheDistanceAxisSpansTheFiniteDistances) {
  const std::vector<float> mixed = {5.0f, -std::numeric_limits<float>::infinity(), -2.5f,
                                    std::numeric_limits<float>::quiet_NaN()};
  const Axis axis = distanceAxis(mixed);
  EXPECT_EQ(axis.from, -2.5);
  EXPECT_EQ(axis.to, 5.0);
  const std::vector<float> none = {std::numeric_limits<float>::infinity()};
  EXPECT_TRUE(std::isnan(distanceAxis(none).from));
  EXPECT_EQ(ticksOf(distanceAxis(none)).count, 0);
}

} // namespace
} // namespace zk
