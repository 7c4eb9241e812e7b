// The record section's time and scale arithmetic on small tables: where a
// trace's samples lie, which a window keeps, the axis and the weights.

#include "output/section/section_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// `samples` samples from `start`, `interval` apart.
OutputListing listingOf(float start, float interval, std::int32_t samples) {
  OutputListing listing;
  listing.traceCount = 1;
  listing.keptSamples = samples;
  listing.startTime = start;
  listing.samplingInterval = interval;
  return listing;
}

SectionOptions windowed(double from, double to, double reduction = 0.0) {
  SectionOptions options;
  options.time = {from, to};
  options.reduction = reduction;
  return options;
}

struct DrawnTrace {
  float distance;
  std::int32_t first;
  std::int32_t count;
  std::vector<float> magnitudes;
};

std::unique_ptr<SectionTraces> tracesOf(const std::vector<DrawnTrace> &drawn) {
  auto traces = std::make_unique<SectionTraces>();
  for (const DrawnTrace &trace : drawn) {
    const int k = traces->counts.drawn++;
    traces->distances[k] = trace.distance;
    traces->firstSamples[k] = trace.first;
    traces->sampleCounts[k] = trace.count;
    traces->magnitudes[k].fill(0.0f);
    for (std::size_t c = 0; c < trace.magnitudes.size(); ++c)
      traces->magnitudes[k][c] = trace.magnitudes[c];
  }
  return traces;
}

TEST(SectionTime, SampleTimesAndReductionShifts) {
  const OutputListing listing = listingOf(2.0f, 0.5f, 10);
  SectionOptions reduced;
  reduced.reduction = 8.0;
  EXPECT_EQ(reductionShift(SectionOptions{}, 80.0f), 0.0);
  EXPECT_EQ(reductionShift(reduced, -80.0f), 10.0); // |x|: both sides of the source alike
  EXPECT_EQ(reductionShift(reduced, 1e30f * 1e10f), kInf);
  EXPECT_EQ(sampleTime(listing, 0, 0.0), 2.0);
  EXPECT_EQ(sampleTime(listing, 3, 1.0), 2.5);
  // A lone sample whose interval is undefined still stands at the start time.
  EXPECT_EQ(sampleTime(listingOf(5.0f, kNaNf, 1), 0, 0.0), 5.0);
  EXPECT_FALSE(placedByTime(SectionOptions{}));
  EXPECT_TRUE(placedByTime(reduced));
  EXPECT_TRUE(placedByTime(windowed(-kInf, 3.0)));
}

TEST(SectionTime, TheWindowKeepsOneRunOfSamples) {
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    float distance;
    SampleRun run;
  };
  const Case cases[] = {
      {"no window: every kept sample", listingOf(0.0f, 1.0f, 10), {}, 0.0f, {0, 10}},
      {"both ends inside", listingOf(0.0f, 1.0f, 10), windowed(2.0, 8.0), 0.0f, {2, 7}},
      {"ends between samples", listingOf(0.0f, 1.0f, 10), windowed(2.5, 7.5), 0.0f, {3, 5}},
      {"open start", listingOf(0.0f, 1.0f, 10), windowed(-kInf, 3.0), 0.0f, {0, 4}},
      {"open end", listingOf(0.0f, 1.0f, 10), windowed(6.0, kInf), 0.0f, {6, 4}},
      {"beyond the data", listingOf(0.0f, 1.0f, 10), windowed(1000.0, kInf), 0.0f, {0, 0}},
      {"before the data", listingOf(0.0f, 1.0f, 10), windowed(-kInf, -50.0), 0.0f, {0, 0}},
      {"between two samples", listingOf(0.0f, 1.0f, 10), windowed(2.2, 2.8), 0.0f, {0, 0}},
      {"reduced: shifted by 10 s",
       listingOf(0.0f, 1.0f, 20),
       windowed(0.0, 4.0, 8.0),
       80.0f,
       {10, 5}},
      {"time running backwards", listingOf(9.0f, -1.0f, 10), windowed(2.0, 4.0), 0.0f, {5, 3}},
      {"no samples kept", listingOf(0.0f, 1.0f, 0), windowed(0.0, 1.0), 0.0f, {0, 0}},
  };
  for (const Case &c : cases) {
    const SampleRun run = samplesInWindow(c.listing, c.options, c.distance);
    EXPECT_EQ(run.first, c.run.first) << c.name;
    EXPECT_EQ(run.count, c.run.count) << c.name;
  }
}

TEST(SectionTime, TheAxisIsTheWindowWithOpenEndsFromTheDrawnSamples) {
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    std::vector<DrawnTrace> traces;
    Axis axis;
  };
  const Case cases[] = {
      {"the listing's time", listingOf(0.0f, 0.5f, 11), {}, {{10.0f, 0, 11, {}}}, {0.0, 5.0}},
      {"backwards", listingOf(5.0f, -0.5f, 11), {}, {{10.0f, 0, 11, {}}}, {5.0, 0.0}},
      {"a window given whole", listingOf(0.0f, 0.5f, 11), windowed(1.0, 3.0), {}, {1.0, 3.0}},
      {"open end from the listing", listingOf(0.0f, 0.5f, 11), windowed(1.0, kInf), {}, {1.0, 5.0}},
      {"open start of a backward listing",
       listingOf(5.0f, -0.5f, 11),
       windowed(-kInf, 3.0),
       {},
       {0.0, 3.0}},
      {"reduced: from the earliest to the latest drawn sample",
       listingOf(0.0f, 1.0f, 21),
       windowed(-kInf, kInf, 10.0),
       {{50.0f, 0, 21, {}}, {100.0f, 0, 21, {}}, {200.0f, 0, 0, {}}},
       {-10.0, 15.0}},
      {"reduced with nothing drawn: the listing's time",
       listingOf(0.0f, 1.0f, 21),
       windowed(-kInf, kInf, 10.0),
       {},
       {0.0, 20.0}},
  };
  for (const Case &c : cases) {
    const Axis axis = sectionTimeAxis(c.listing, c.options, *tracesOf(c.traces));
    EXPECT_EQ(axis.from, c.axis.from) << c.name;
    EXPECT_EQ(axis.to, c.axis.to) << c.name;
  }
}

TEST(SectionTime, DistanceWeightsAndTheReferenceOfOneScale) {
  SectionOptions squared;
  squared.scale = SectionScale::distance;
  squared.exponent = 2.0;
  EXPECT_EQ(distanceWeight(SectionOptions{}, 30.0f), 1.0);
  EXPECT_EQ(distanceWeight(squared, -3.0f), 9.0);
  SectionOptions whole;
  whole.scale = SectionScale::section;
  EXPECT_EQ(
      referenceMagnitude(whole, *tracesOf({{10.0f, 0, 1, {1.0f, 4.0f}}, {20.0f, 0, 1, {3.0f}}})),
      4.0);
  EXPECT_EQ(referenceMagnitude(squared, *tracesOf({{10.0f, 0, 1, {1.0f}}, {2.0f, 0, 1, {3.0f}}})),
            100.0);
  EXPECT_EQ(referenceMagnitude(whole, *tracesOf({})), 0.0);
}

} // namespace
} // namespace zk
