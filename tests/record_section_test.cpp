// The record section's drawing of one component: the path data of a trace in
// its own coordinates, tenths of a pixel from the start of its baseline, up
// negative. One trace in the picture: its largest absolute value lies 60
// pixels (600 tenths) from the baseline, and the panel is 360 pixels wide.

#include "output/section/record_section.h"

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

// The picture of one trace at 12.3 km whose three components are `samples`,
// kept from `startTime` every `interval` seconds.
std::string onePicture(const std::vector<float> &samples, float startTime = 0.0f,
                       float interval = 0.01f) {
  const ScratchDirectory scratch("zk-section-", std::chrono::seconds(10));
  const std::string path = (scratch.work() / "section.svg").string();
  const auto section = std::make_unique<RecordSection>();
  std::string failure;
  EXPECT_TRUE(
      openRecordSection(*section, path.c_str(), SectionOptions{}, ProtectedFiles{}, failure))
      << failure;
  beginRecordSection(
      *section, {"title", 1, static_cast<std::int32_t>(samples.size()), startTime, interval, 0, 0});
  addSectionTrace(*section, {12.3f, 45.0f});
  for (const char letter : {'e', 'n', 'z'})
    drawSectionComponent(*section, letter, samples);
  EXPECT_TRUE(finishRecordSection(*section, failure)) << failure;
  return readWholeFile(path);
}

// The path data of the E component of a one-trace picture of `samples`.
std::string eastPathData(const std::vector<float> &samples) {
  const std::string svg = onePicture(samples);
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

// The labels under the E panel's time axis, left to right.
std::vector<std::string> timeLabels(const std::string &svg) {
  std::vector<std::string> labels;
  const std::string end = R"(" text-anchor="middle">)";
  for (std::size_t at = svg.find(end); at != std::string::npos; at = svg.find(end, at + 1)) {
    const std::size_t from = at + end.size();
    const std::string label = svg.substr(from, svg.find('<', from) - from);
    if (label == "time (s)") // the axis title ends the E panel's labels
      break;
    labels.push_back(label);
  }
  return labels;
}

TEST(RecordSectionAxes, TimeLabelsTellNeighbouringTicksApart) {
  struct Case {
    float startTime;
    float interval;
    std::size_t samples;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0.0f, 0.01f, 1500, {"0", "2", "4", "6", "8", "10", "12", "14"}},
      // Far from zero every digit that changes from tick to tick is shown.
      {123456.5f, 0.01f, 300, {"123456.5", "123457", "123457.5", "123458", "123458.5", "123459"}},
      // Whole numbers without exponent, on a time axis that runs backwards.
      {99990.0f, -49994.5f, 3, {"20000", "40000", "60000", "80000"}},
      // Labels too wide for the room between ticks go on every second one.
      {1e7f, 0.001f, 16500, {"10000000", "10000004", "10000008", "10000012", "10000016"}},
      // No length: the start alone, as it reads.
      {2.5f, std::numeric_limits<float>::infinity(), 2, {"2.5"}},
      {2.5f, 0.01f, 1, {"2.5"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(timeLabels(onePicture(std::vector<float>(c.samples, 1.0f), c.startTime, c.interval)),
              c.labels)
        << c.startTime << " + " << c.interval << " x " << c.samples;
}

// The <defs> of a picture of four traces, each with E, N and Z drawn, as
// they are or each filtered alone by `prefilter` first.
std::string sectionDefs(const SectionOptions &options, const ZeroPhaseFilter *prefilter) {
  constexpr int kSamples = 400;
  constexpr float kInterval = 0.01f;
  const ScratchDirectory scratch("zk-section-", std::chrono::seconds(10));
  const std::string path = (scratch.work() / "section.svg").string();
  const auto section = std::make_unique<RecordSection>();
  std::string failure;
  EXPECT_TRUE(openRecordSection(*section, path.c_str(), options, ProtectedFiles{}, failure))
      << failure;
  beginRecordSection(*section, {"title", 4, kSamples, 0.0f, kInterval, 0, 0});
  const float distances[] = {10.0f, 25.0f, 70.0f, 40.0f};
  for (int trace = 0; trace < 4; ++trace) {
    addSectionTrace(*section, {distances[trace], 30.0f * static_cast<float>(trace)});
    for (const char letter : {'e', 'n', 'z'}) {
      std::vector<float> samples(kSamples);
      for (int i = 0; i < kSamples; ++i)
        samples[i] = static_cast<float>(
            (trace + 1) * std::sin((0.02 + 0.03 * trace + 0.01 * (letter - 'e')) * i) +
            0.1 * (letter - 'n'));
      if (prefilter) {
        const auto passes = std::make_unique<ForwardPasses>();
        filterOverlapped(*prefilter, *passes, {}, samples);
        filterOverlapped(*prefilter, *passes, samples, {});
      }
      drawSectionComponent(*section, letter, samples);
    }
  }
  EXPECT_TRUE(finishRecordSection(*section, failure)) << failure;
  const std::string svg = readWholeFile(path);
  const std::size_t from = svg.find("<defs>");
  return from == std::string::npos ? "<no defs>" : svg.substr(from, svg.find("</defs>") - from);
}

// With a filter, a component is drawn once the next one's forward pass is
// done, or at the end: its paths are those of the unfiltered picture of the
// components filtered one by one, in the same order, with their own traces,
// panels and time windows, written at once or kept for the end.
TEST(RecordSectionFilter, DrawsEachComponentAsFilteredAlone) {
  SectionOptions atOnce;
  atOnce.panels = ComponentList{{'z', 'e'}, 2};
  atOnce.reduction = 6.0; // each trace its own run of samples
  atOnce.time = {-1.0, 3.0};
  SectionOptions atEnd = atOnce;
  atEnd.scale = SectionScale::section;
  atEnd.distance = {0.0, 50.0}; // the third trace is not drawn
  for (const FilterBand band :
       {FilterBand{FilterKind::lowpass, 2.0}, FilterBand{FilterKind::bandpass, 0.5, 5.0}}) {
    const ZeroPhaseFilter alone = designButterworth(band, 0.01f);
    for (SectionOptions options : {atOnce, atEnd}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(band.kind) << ", paths at "
                                      << (options.scale == SectionScale::trace ? "once" : "end"));
      const std::string expected = sectionDefs(options, &alone);
      options.filter = band;
      EXPECT_EQ(sectionDefs(options, nullptr), expected);
      EXPECT_NE(expected.find("t4e"), std::string::npos);
    }
  }
}

} // namespace
} // namespace zk
