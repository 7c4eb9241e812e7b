// The record section's drawing of one component: the path data of a trace in
// its own coordinates, tenths of a pixel from the start of its baseline, up
// negative. One trace in the picture: its largest absolute value lies 60
// pixels (600 tenths) from the baseline, and the panel is 360 pixels wide.

#include "output/record_section.h"

#include "support/converter_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

// The path data of the E component of a one-trace picture of `samples`.
std::string eastPathData(const std::vector<float> &samples) {
  const ScratchDirectory scratch("zk-section-", std::chrono::seconds(10));
  const std::string path = (scratch.work() / "section.svg").string();
  const auto section = std::make_unique<RecordSection>();
  std::string failure;
  EXPECT_TRUE(openRecordSection(*section, path.c_str(), failure)) << failure;
  beginRecordSection(*section,
                     {"title", 1, static_cast<std::int32_t>(samples.size()), 0.0f, 0.01f, 0, 0});
  addSectionTrace(*section, {12.3f, 45.0f});
  drawSectionComponent(*section, 0, samples);
  EXPECT_TRUE(finishRecordSection(*section, failure)) << failure;
  const std::string svg = readWholeFile(path);
  const std::string start = R"(<path id="t1e" d=")";
  const std::size_t at = svg.find(start);
  if (at == std::string::npos)
    return "<no path>";
  const std::size_t from = at + start.size();
  return svg.substr(from, svg.find('"', from) - from);
}

TEST(RecordSectionPath, ScalesToTheLargestValueAndBreaksAtSamplesThatAreNotFinite) {
  struct Case {
    const char *name;
    std::vector<float> samples;
    std::string data;
  };
  const Case cases[] = {
      // Five samples 900 tenths apart; the largest, 4, at 600 tenths.
      {"a NaN breaks the line",
       {0.0f, 1.0f, kNaN, -2.0f, 4.0f},
       "M0 0L900 -150M2700 300L3600 -600"},
      {"infinities break it and do not scale it",
       {kInf, 1.0f, 2.0f, -kInf, 2.0f},
       "M900 -300L1800 -600M3600 -600m-20 0h40"},
      {"zeros are a flat line", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, "M0 0L900 0L1800 0L2700 0L3600 0"},
      {"a lone finite sample is a short level stroke",
       {kNaN, -5.0f, kNaN, kNaN, kNaN},
       "M900 600m-20 0h40"},
      {"no finite sample draws nothing", {kNaN, kNaN, kInf}, ""},
      {"one sample is a short stroke in the middle", {3.0f}, "M1800 -600m-20 0h40"},
      {"no samples", {}, ""},
      {"subnormal values scale like any others",
       {kSmallest, -2.0f * kSmallest},
       "M0 -300L3600 600"},
      {"the largest floats",
       {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()},
       "M0 -600L3600 600"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(eastPathData(c.samples), c.data) << c.name;
}

// 10000 samples in 360 columns: at most two points a column, and a spike of
// one sample keeps its full height.
TEST(RecordSectionPath, ALongTraceKeepsItsPeakInAtMostTwoPointsAColumn) {
  std::vector<float> samples(10000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  samples[5003] = -8.0f;
  const std::string data = eastPathData(samples);
  EXPECT_LE(std::count_if(data.begin(), data.end(), [](char c) { return c == 'M' || c == 'L'; }),
            2 * 360);
  EXPECT_EQ(std::count(data.begin(), data.end(), 'M'), 1);
  EXPECT_NE(data.find(" 600L"), std::string::npos) << "the spike of -8 lost its height";
}

} // namespace
} // namespace zk
