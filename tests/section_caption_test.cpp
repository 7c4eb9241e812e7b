// The record section's caption as plain text: what each line says for the
// run, the options and the traces placed, without any SVG around it.

#include "output/section/section_caption.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zk {
namespace {

// Marks the open end of a window: {-5, kInf} must read "from -5 s" and {-kInf, 50} "up to 50 km".
constexpr double kInf = std::numeric_limits<double>::infinity();

OutputListing exampleListing() {
  OutputListing listing;
  listing.traceCount = 4;
  listing.keptSamples = 1500;
  listing.startTime = 0.0f;
  listing.samplingInterval = 0.01f;
  listing.baselineCount = 100;
  listing.sampleLimit = 0;
  listing.samplesPerTrace = 1500;
  listing.startField = "    0.0000";
  listing.endField = "   14.9900";
  return listing;
}

SectionFrame frameOf(const OutputListing &listing, const SectionOptions &options) {
  SectionFrame frame;
  frame.listing = listing;
  frame.options = options;
  // Derived from the same listing, so a case that changes the listing cannot leave the frame with
  // times that contradict it.
  frame.times = listingTimes(listing);
  return frame;
}

// Works on a copy and marks it as options the user gave. Without the mark the caption has the
// short form, with the scaling told in the first line and no line about panels; with it, scaling
// and panels get lines of their own even where they keep their defaults.
SectionOptions given(SectionOptions options) {
  options.given = true;
  return options;
}

// Ends in a semicolon and a space because every case continues the sentence, either with the
// scaling or directly with the gaps.
const std::string kKept = "The kept samples after trend removal, as the trace files hold them; ";
// Fits only the cases with four traces of the unchanged example listing; the others spell their
// line out.
const std::string kParameters = "Runstring parameters: baseline count 100, sample limit 0 (none). "
                                "4 traces of 1500 samples, time 0 s to 14.99 s.";
// Closes every caption, on a line of its own or after the sentence about offset traces.
const std::string kPlacement = "Labels give distance and azimuth where there is room.";

TEST(SectionCaption, SaysWhatIsDrawnFromWhichRunWithWhichOptions) {
  SectionOptions distance;
  distance.scale = SectionScale::distance;
  distance.exponent = 1.5;
  distance.gain = 2.0;
  distance.fill = true;
  SectionOptions reduced;
  reduced.reduction = 6.0;
  reduced.panels = ComponentList{{'r', 't'}, 2};
  reduced.time = {-5.0, kInf};
  // One scale for all traces, and a distance window open at its lower end.
  SectionOptions near;
  near.scale = SectionScale::section;
  near.distance = {-kInf, 50.0};
  // Starts long after the last sample at 14.99 s, so the window holds no data.
  SectionOptions late;
  late.time = {1000.0, kInf};
  // With a negative exponent the weight |x|^-1 is infinite at distance 0, which the two cases with
  // unweighted traces need.
  SectionOptions inverse;
  inverse.scale = SectionScale::distance;
  inverse.exponent = -1.0;
  // Numbers with about the longest text a double can have, to push one caption line past the
  // picture's width. The expected text ends in 68e-300 where the literal ends in 67e-300, because
  // the caption prints the digits of the stored double.
  SectionOptions longWindow;
  longWindow.time = {-1.2345678901234567e-300, 1.2345678901234567e300};
  longWindow.panels = ComponentList{{'z', 'r', 't'}, 3};
  longWindow.reduction = 7.123456789012345;
  longWindow.distance = {-1.2345678901234567e-300, 1.2345678901234567e300};
  // Turns each default wording around: no trend removal, a real sample limit, and one kept sample
  // while samplesPerTrace stays 1500, which brings in the "cut from the listing's 1500 samples"
  // part and the singular "1 sample".
  OutputListing unlimited = exampleListing();
  unlimited.baselineCount = 0;
  unlimited.sampleLimit = 8000;
  unlimited.keptSamples = 1;
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    // In order: all traces, those left to draw, those too far to reduce, and those without a
    // sample in the time window; a count left out is zero. The number of traces in the caption
    // comes from here and not from the listing, which says 4 even where the text says 1 or 6.
    TraceCounts counts;
    // The number of traces whose weight is not finite, then the numbers and distances of the first
    // few. A count of 5 with three named gives "and 2 more", and a distance of -0.0f must read "0
    // km".
    UnweightedTraces unweighted;
    // How many traces were moved apart; 0 drops the sentence, 1 takes the singular and 2 the
    // plural.
    int offset;
    std::vector<std::string> lines;
  };
  // The multiplication sign and the 2 after it stand in separate literals, since a hex escape
  // would take the digit as part of itself. In the last case the line breaks at a space after
  // "Distance window", and the sentence goes on in a line of its own.
  const Case cases[] = {
      {"no options: three lines",
       exampleListing(),
       {},
       {4, 4, 0},
       {},
       0,
       {kKept + "each trace is scaled to its own largest absolute value, samples that are not "
                "finite leave gaps.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 4 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        kPlacement}},
      {"one sample, no trend removal, one trace offset",
       unlimited,
       {},
       {1, 1, 0},
       {},
       1,
       {kKept + "each trace is scaled to its own largest absolute value, samples that are not "
                "finite leave gaps.",
        "Runstring parameters: baseline count 0 (no trend removal), sample limit 8000. 1 trace "
        "of 1 sample, time 0 s to 0 s, cut from the listing's 1500 samples to 14.99 s.",
        "1 trace at the same or nearly the same distance as another is offset vertically to "
        "stay apart. " +
            kPlacement}},
      {"distance scaling, gain and fill",
       exampleListing(),
       given(distance),
       {4, 4, 0},
       {},
       2,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace multiplied by |x|^1.5 (x in km), then one scale for the whole picture, "
        "amplitudes \xC3\x97"
        "2 and cut at the panel; the positive lobes are filled.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 4 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        "Panels E, N and Z.",
        "2 traces at the same or nearly the same distance as another are offset vertically to "
        "stay apart. " +
            kPlacement}},
      {"reduction, rotated panels, an open time window, one trace too far",
       exampleListing(),
       given(reduced),
       {4, 3, 1},
       {},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace is scaled to its own largest absolute value.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 4 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        "Panels R and T (R away from the source, T 90\xC2\xB0 clockwise from R). Time reduced by "
        "|x|/6 km/s, but for 1 trace too far to reduce, which is not drawn. Time window from -5 "
        "s.",
        kPlacement}},
      {"a distance window that holds none",
       exampleListing(),
       given(near),
       {4, 0, 0},
       {},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "One scale for the whole picture, traces and components compare.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 4 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        "Panels E, N and Z. Distance window up to 50 km: no trace lies within it, the panels are "
        "empty.",
        kPlacement}},
      {"a time window beyond the data",
       exampleListing(),
       given(late),
       {4, 4, 0, 4},
       {},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace is scaled to its own largest absolute value.", kParameters,
        "Panels E, N and Z. Time window from 1000 s: no sample lies within it, the panels are "
        "empty.",
        kPlacement}},
      {"one trace that cannot be weighted",
       exampleListing(),
       given(inverse),
       {4, 4, 0},
       {1, {1}, {0.0f}},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace multiplied by |x|^-1 (x in km), then one scale for the whole picture. Trace 1 "
        "(0 km), where |x|^-1 is not finite, is drawn to its own largest absolute value.",
        kParameters, "Panels E, N and Z.", kPlacement}},
      {"more than three: the first named, the rest counted",
       exampleListing(),
       given(inverse),
       {6, 6, 0},
       {5, {1, 2, 4}, {0.0f, -0.0f, 0.0f}},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace multiplied by |x|^-1 (x in km), then one scale for the whole picture. Traces 1 "
        "(0 km), 2 (0 km), 4 (0 km) and 2 more, where |x|^-1 is not finite, are drawn to their "
        "own largest absolute values.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 6 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        "Panels E, N and Z.", kPlacement}},
      {"a line too long for the picture goes on in the next",
       exampleListing(),
       given(longWindow),
       {4, 4, 0},
       {},
       0,
       {kKept + "samples that are not finite leave gaps.",
        "Each trace is scaled to its own largest absolute value.", kParameters,
        "Panels Z, R and T (R away from the source, T 90\xC2\xB0 clockwise from R). Time reduced "
        "by "
        "|x|/7.123456789012345 km/s. Time window -1.2345678901234568e-300 s to "
        "1.2345678901234567e+300 s. Distance window",
        "-1.2345678901234568e-300 km to 1.2345678901234567e+300 km: 4 traces of 4.", kPlacement}},
  };
  for (const Case &c : cases) {
    const SectionCaption caption =
        sectionCaption(frameOf(c.listing, c.options), c.counts, c.unweighted, c.offset);
    // Compares the whole list, so a missing line, another order or a break at another word fails
    // as well as a wrong text.
    EXPECT_EQ(caption.lines, c.lines) << c.name;
  }
}

} // namespace
} // namespace zk
