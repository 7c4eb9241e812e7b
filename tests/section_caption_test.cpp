// The record section's caption as plain text: what each line says for the
// run, the options and the traces placed, without any SVG around it.

#include "output/section/section_caption.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

OutputListing exampleListing() {
  OutputListing listing;
  listing.traceCount = 4;
  listing.keptSamples = 1500;
  listing.startTime = 0.0f;
  listing.samplingInterval = 0.01f;
  listing.baselineCount = 100;
  listing.sampleLimit = 0;
  return listing;
}

SectionOptions given(SectionOptions options) {
  options.given = true;
  return options;
}

const std::string kKept = "The kept samples after trend removal, as the trace files hold them; ";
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
  SectionOptions near;
  near.scale = SectionScale::section;
  near.distance = {-kInf, 50.0};
  OutputListing unlimited = exampleListing();
  unlimited.baselineCount = 0;
  unlimited.sampleLimit = 8000;
  unlimited.keptSamples = 1;
  struct Case {
    const char *name;
    OutputListing listing;
    SectionOptions options;
    TraceCounts counts;
    int offset;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no options: three lines",
       exampleListing(),
       {},
       {4, 4, 0},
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
       1,
       {kKept + "each trace is scaled to its own largest absolute value, samples that are not "
                "finite leave gaps.",
        "Runstring parameters: baseline count 0 (no trend removal), sample limit 8000. 1 trace "
        "of 1 sample, time 0 s to 0 s.",
        "1 trace at the same or nearly the same distance as another is offset vertically to "
        "stay apart. " +
            kPlacement}},
      {"distance scaling, gain and fill",
       exampleListing(),
       given(distance),
       {4, 4, 0},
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
       0,
       {kKept + "samples that are not finite leave gaps.",
        "One scale for the whole picture, traces and components compare.",
        "Runstring parameters: baseline count 100, sample limit 0 (none). 4 traces of 1500 "
        "samples, time 0 s to 14.99 s.",
        "Panels E, N and Z. Distance window up to 50 km: no trace lies within it, the panels are "
        "empty.",
        kPlacement}},
  };
  for (const Case &c : cases) {
    const SectionCaption caption = sectionCaption(c.listing, c.options, c.counts, c.offset);
    ASSERT_EQ(caption.count, static_cast<int>(c.lines.size())) << c.name;
    for (int i = 0; i < caption.count; ++i)
      EXPECT_EQ(caption.lines[i], c.lines[i]) << c.name << ", line " << i;
  }
}

} // namespace
} // namespace zk
