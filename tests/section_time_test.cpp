// The record section's time and scale arithmetic on small tables: where a
// trace's samples lie, which a window keeps, the axis and the weights.

#include "output/section/section_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands for an undefined sampling interval or distance.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// `samples` samples from `start`, `interval` apart.
OutputListing listingOf(float start, float interval, std::int32_t samples) {
  // Sets only what placing samples in time needs. The caption test fills in samplesPerTrace and
  // the two header fields itself.
  OutputListing listing;
  listing.traceCount = 1;
  listing.keptSamples = samples;
  listing.startTime = start;
  listing.samplingInterval = interval;
  return listing;
}

// An infinite bound leaves that end of the window open, and a reduction of 0 shifts nothing.
SectionOptions windowed(double from, double to, double reduction = 0.0) {
  SectionOptions options;
  options.time = {from, to};
  options.reduction = reduction;
  return options;
}

// One trace as the section would hold it after choosing its samples. The run is given by hand, so
// a test can state an empty one; magnitudes may be shorter than the trace's slots, and the rest
// count as 0.
struct DrawnTrace {
  float distance;
  std::int32_t first;
  std::int32_t count;
  std::vector<float> magnitudes;
};

// Fills the slots in the order given, so index k in a test's table is also index k in the section.
// The trace numbers are left alone, and a test that reads them must set them. A trace must not
// list more magnitudes than it has slots.
std::unique_ptr<SectionTraces> tracesOf(const std::vector<DrawnTrace> &drawn) {
  auto traces = std::make_unique<SectionTraces>();
  for (const DrawnTrace &trace : drawn) {
    // The counter is both the next free slot and the final number of drawn traces.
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

// The shift is |x| divided by the reduction, so 80 / 8 gives 10 s. A sample stands at start +
// index * interval - shift: sample 3 of this listing, shifted by 1 s, is at 2 + 1.5 - 1 = 2.5.
TEST(SectionTime, SampleTimesAndReductionShifts) {
  const OutputListing listing = listingOf(2.0f, 0.5f, 10);
  SectionOptions reduced;
  reduced.reduction = 8.0;
  EXPECT_EQ(reductionShift(SectionOptions{}, 80.0f), 0.0);
  EXPECT_EQ(reductionShift(reduced, -80.0f), 10.0); // |x|: both sides of the source alike
  // The product overflows a float, so this is an infinite distance, and its shift must come out
  // infinite too.
  EXPECT_EQ(reductionShift(reduced, 1e30f * 1e10f), kInf);
  EXPECT_EQ(sampleTime(listing, 0, 0.0), 2.0);
  EXPECT_EQ(sampleTime(listing, 3, 1.0), 2.5);
  // A lone sample whose interval is undefined still stands at the start time.
  EXPECT_EQ(sampleTime(listingOf(5.0f, kNaNf, 1), 0, 0.0), 5.0);
  // Either a reduction or a window with a single finite end is enough to place samples by time;
  // the default options have neither.
  EXPECT_FALSE(placedByTime(SectionOptions{}));
  EXPECT_TRUE(placedByTime(reduced));
  EXPECT_TRUE(placedByTime(windowed(-kInf, 3.0)));
}

// Both ends of a window are inclusive: 2 to 8 on whole seconds keeps samples 2 to 8, a run of 7.
// The run is counted in sample indices even when time runs backwards: 9 - i lies in 2 to 4 for i =
// 5, 6 and 7, giving {5, 3}.
TEST(SectionTime, TheWindowKeepsOneRunOfSamples) {
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    float distance;
    SampleRun run;
  };
  // Every empty result is expected as {0, 0}, wherever the window lies, since the loop compares
  // the first index as well as the count. In the reduced case the sample times are i - 10, so the
  // window 0 to 4 keeps samples 10 to 14.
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

// A finite window end is taken as given, and an open one comes from the data. The axis keeps the
// listing's direction only when no window is set: with one, even a backward listing gives a
// forward axis, such as 0 to 3.
TEST(SectionTime, TheAxisIsTheWindowWithOpenEndsFromTheDrawnSamples) {
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    std::vector<DrawnTrace> traces;
    Axis axis;
  };
  // In the first reduced case the shifts are 5 and 10 s, so the traces cover -5 to 15 and -10 to
  // 10, and the axis is -10 to 15. The third trace has no samples and must not count, or its shift
  // of 20 s would pull the start to -20. Where the given end misses the data, the open end lies
  // one data span away: 5 s from 1000 gives 1005.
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
      {"a start beyond the data: forward from it over the data's span",
       listingOf(0.0f, 0.5f, 11),
       windowed(1000.0, kInf),
       {},
       {1000.0, 1005.0}},
      {"an end before the data: forward to it",
       listingOf(0.0f, 0.5f, 11),
       windowed(-kInf, -50.0),
       {},
       {-55.0, -50.0}},
      {"beyond the data of a backward listing",
       listingOf(5.0f, -0.5f, 11),
       windowed(-kInf, -50.0),
       {},
       {-55.0, -50.0}},
      {"beyond a lone sample: no length",
       listingOf(3.0f, 0.5f, 1),
       windowed(1000.0, kInf),
       {},
       {1000.0, 1000.0}},
      {"reduced with nothing drawn: the listing's time",
       listingOf(0.0f, 1.0f, 21),
       windowed(-kInf, kInf, 10.0),
       {},
       {0.0, 20.0}},
  };
  for (const Case &c : cases) {
    // The traces are a temporary that lives until the end of this statement, so the axis is kept
    // by value.
    const Axis axis = sectionTimeAxis(c.listing, c.options, *tracesOf(c.traces));
    EXPECT_EQ(axis.from, c.axis.from) << c.name;
    EXPECT_EQ(axis.to, c.axis.to) << c.name;
  }
}

// The exponent matters to the distance scale; the case with one scale for the section leaves it at
// 0.
SectionOptions scaled(SectionScale scale, double exponent = 0.0) {
  SectionOptions options;
  options.scale = scale;
  options.exponent = exponent;
  return options;
}

// A trace's weight is |x| to the exponent, and the common reference is the largest product of
// weight and magnitude. For |x|^2 the products are 100 * 1 and 4 * 3, so both traces share the
// reference 100. A trace whose weight is not finite takes weight 1 and its own peak, and stays out
// of the common reference: at |x|^-1 only 0.1 * 2 = 0.2 counts.
TEST(SectionTime, DistanceWeightsAndTheReferenceOfOneScale) {
  constexpr float kInff = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    SectionOptions options;
    std::vector<DrawnTrace> traces; // one magnitude each
    SectionReference reference;
    std::vector<TraceScale> scales; // of each trace
  };
  // 300^400 is about 1e991, beyond a double, but the ratio to the tallest trace, 3^-400 or about
  // 1e-191, still fits. Subtracting the logarithms before taking the exponential reaches it
  // without forming either power.
  const double far = std::exp(400.0 * (std::log(100.0) - std::log(300.0)));
  const double near = std::exp(-400.0 * (std::log(300.0) - std::log(100.0)));
  // In logarithms the reference holds the magnitude as well, and each trace is scaled against 1.
  // In the case with a trace at 0, the trace at 300 has magnitude 2, so its weight is exp(-log 2)
  // = 0.5 and its peak comes to 0.5 * 2 = 1.
  const Case cases[] = {
      {"each to its own peak",
       {},
       {{10.0f, 0, 1, {2.0f}}, {20.0f, 0, 1, {3.0f}}},
       {3.0, false},
       {{1.0, 2.0}, {1.0, 3.0}}},
      {"one scale",
       scaled(SectionScale::section),
       {{10.0f, 0, 1, {1.0f}}, {20.0f, 0, 1, {4.0f}}},
       {4.0, false},
       {{1.0, 4.0}, {1.0, 4.0}}},
      {"|x|^2",
       scaled(SectionScale::distance, 2.0),
       {{10.0f, 0, 1, {1.0f}}, {-2.0f, 0, 1, {3.0f}}},
       {100.0, false},
       {{100.0, 100.0}, {4.0, 100.0}}},
      {"|x|^400 beyond the doubles: in logarithms, the farthest tallest",
       scaled(SectionScale::distance, 400.0),
       {{100.0f, 0, 1, {1.0f}}, {300.0f, 0, 1, {1.0f}}},
       {400.0 * std::log(300.0), true},
       {{far, 1.0}, {1.0, 1.0}}},
      {"|x|^-400 below the doubles: in logarithms, the nearest tallest",
       scaled(SectionScale::distance, -400.0),
       {{100.0f, 0, 1, {1.0f}}, {300.0f, 0, 1, {1.0f}}},
       {-400.0 * std::log(100.0), true},
       {{1.0, 1.0}, {near, 1.0}}},
      {"in logarithms, a trace at 0 weighs 0",
       scaled(SectionScale::distance, 400.0),
       {{0.0f, 0, 1, {1.0f}}, {300.0f, 0, 1, {2.0f}}},
       {400.0 * std::log(300.0) + std::log(2.0), true},
       {{0.0, 1.0}, {0.5, 1.0}}},
      {"|x|^-1 at 0 is infinite: that trace to its own peak",
       scaled(SectionScale::distance, -1.0),
       {{0.0f, 0, 1, {5.0f}}, {10.0f, 0, 1, {2.0f}}},
       {0.2, false},
       {{1.0, 5.0}, {0.1, 0.2}}},
      {"|x|^1 at an infinite or undefined distance: to its own peak",
       scaled(SectionScale::distance, 1.0),
       {{kInff, 0, 1, {5.0f}}, {kNaNf, 0, 1, {6.0f}}, {10.0f, 0, 1, {2.0f}}},
       {20.0, false},
       {{1.0, 5.0}, {1.0, 6.0}, {10.0, 20.0}}},
      {"|x|^0 is 1 everywhere, at 0 too",
       scaled(SectionScale::distance, 0.0),
       {{0.0f, 0, 1, {5.0f}}, {kInff, 0, 1, {2.0f}}},
       {5.0, false},
       {{1.0, 5.0}, {1.0, 5.0}}},
      {"nothing drawn", scaled(SectionScale::distance, 400.0), {}, {0.0, false}, {}},
  };
  for (const Case &c : cases) {
    const auto traces = tracesOf(c.traces);
    // The same traces must serve both calls, because the reference found here is what traceScale
    // measures each trace against.
    const SectionReference reference = sectionReference(c.options, *traces);
    EXPECT_EQ(reference.logarithmic, c.reference.logarithmic) << c.name;
    // Logarithms and their exponentials hold about 15 digits.
    EXPECT_NEAR(reference.value, c.reference.value, 1e-12 * std::fabs(c.reference.value)) << c.name;
    // Runs over the expected scales, so the case with nothing drawn checks the reference alone.
    // The final 0 selects the first magnitude slot, the one the table fills.
    for (std::size_t k = 0; k < c.scales.size(); ++k) {
      const TraceScale scale = traceScale(c.options, reference, *traces, static_cast<int>(k), 0);
      // The tolerance is relative, which keeps it meaningful for weights near 1e-191. For an
      // expected weight of 0 it is 0 too, so that weight must match exactly.
      EXPECT_NEAR(scale.weight, c.scales[k].weight, 1e-12 * c.scales[k].weight)
          << c.name << ", trace " << k;
      EXPECT_EQ(scale.reference, c.scales[k].reference) << c.name << ", trace " << k;
    }
  }
}

// Four of the five traces lie at distance 0, with -0 counting as 0, and |x|^-1 is infinite there.
// All four are counted, but only the first three are named: 10, 12 and 13, while 14 appears in the
// count alone.
TEST(SectionTime, TheTracesThatCannotBeWeightedAreNamed) {
  constexpr float kInff = std::numeric_limits<float>::infinity();
  auto traces = tracesOf(
      {{0.0f, 0, 1, {}}, {5.0f, 0, 1, {}}, {-0.0f, 0, 1, {}}, {0.0f, 0, 1, {}}, {0.0f, 0, 1, {}}});
  // Numbers that differ from the indices show that traces are reported by number and not by slot.
  for (int k = 0; k < 5; ++k)
    traces->numbers[k] = 10 + k;
  const UnweightedTraces inverse = unweightedTraces(scaled(SectionScale::distance, -1.0), *traces);
  EXPECT_EQ(inverse.count, 4);
  EXPECT_EQ(inverse.numbers, (std::array<int, kNamedUnweighted>{10, 12, 13}));
  // A positive exponent gives weight 0 at distance 0, which is finite, so no trace is reported.
  // The default options below use no distance weights at all.
  EXPECT_EQ(unweightedTraces(scaled(SectionScale::distance, 1.0), *traces).count, 0);
  EXPECT_EQ(unweightedTraces(SectionOptions{}, *traces).count, 0);
  // Here the distance is what is infinite, so a positive exponent fails as well.
  EXPECT_EQ(
      unweightedTraces(scaled(SectionScale::distance, 2.0), *tracesOf({{kInff, 0, 1, {}}})).count,
      1);
}

// A header time is held as a whole number of ten-thousandths, so 14.99 is 149900 without any float
// rounding. A field is not exact, and its value is 0, when it is blank, needs more than four
// decimals, or is too large for 64 bits, as 1.2e30 is.
TEST(SectionTime, TheCaptionsTimesAreTheListingsOwnDecimals) {
  struct Field {
    const char *text;
    bool exact;
    std::int64_t tenThousandths;
  };
  const Field fields[] = {
      {"    0.0000", true, 0},
      {"   14.9900", true, 149900},
      {"   -0.0000", true, 0},
      {"    149900", true, 149900}, // four implied decimals
      {"  -12.5   ", true, -125000},
      {"    1.5E+3", true, 15000000},
      {"  1.234567", false, 0},
      {"    1.2e30", false, 0},
      {"", false, 0},
      {"   1.0E-04", true, 1},
  };
  for (const Field &f : fields) {
    const HeaderTime time = headerTime(f.text);
    EXPECT_EQ(time.exact, f.exact) << f.text;
    EXPECT_EQ(time.tenThousandths, f.tenThousandths) << f.text;
  }
  struct Case {
    const char *name;
    const char *start;
    const char *end;
    float startTime;
    float interval;
    std::int32_t samples;
    std::int32_t kept;
    ListingTimes times;
  };
  // When all samples are kept, the kept end equals the listing's end. When cut, it is the time of
  // the last kept sample: 7999 * 0.01 = 79.99, or 10 - 2 * 10 / 1499 = 9.98666, written as 9.9867.
  // The lone sample has an undefined interval, which must not reach the text.
  const Case cases[] = {
      {"all kept", "    0.0000", "   14.9900", 0.0f, 0.01f, 1500, 1500, {"0", "14.99", "14.99"}},
      {"cut by the sample limit",
       "    0.0000",
       "  164.9900",
       0.0f,
       0.01f,
       16500,
       8000,
       {"0", "164.99", "79.99"}},
      {"running backwards to 0",
       "   10.0000",
       "    0.0000",
       10.0f,
       -10.0f / 1499.0f,
       1500,
       1500,
       {"10", "0", "0"}},
      {"backwards, cut: rounded to four decimals",
       "   10.0000",
       "    0.0000",
       10.0f,
       -10.0f / 1499.0f,
       1500,
       3,
       {"10", "0", "9.9867"}},
      {"minus zero", "   -0.0000", "    1.9900", -0.0f, 0.01f, 200, 200, {"0", "1.99", "1.99"}},
      {"one sample", "    5.0000", "    5.0000", 5.0f, kNaNf, 1, 1, {"5", "5", "5"}},
      {"fields not known: the floats' seven digits",
       "",
       "",
       0.0f,
       0.01f,
       16500,
       8000,
       {"0", "164.99", "79.99"}},
  };
  for (const Case &c : cases) {
    // The kept count goes in as keptSamples and the full count separately; their difference is
    // what makes a listing count as cut.
    OutputListing listing = listingOf(c.startTime, c.interval, c.kept);
    listing.samplesPerTrace = c.samples;
    listing.startField = c.start;
    listing.endField = c.end;
    const ListingTimes times = listingTimes(listing);
    EXPECT_EQ(times.start, c.times.start) << c.name;
    EXPECT_EQ(times.end, c.times.end) << c.name;
    EXPECT_EQ(times.keptEnd, c.times.keptEnd) << c.name;
  }
}

} // namespace
} // namespace zk
