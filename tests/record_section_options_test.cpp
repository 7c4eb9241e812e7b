// The record section's options in the rendered picture: small listings built
// for each option, drawn by the converter, parsed by xmllint (Debian
// libxml2-utils), rendered by rsvg-convert (Debian librsvg2-bin) and looked
// at pixel by pixel where the layout puts the panels and baselines.

#include "output/section/section_layout.h"
#include "support/converter_run.h"
#include "support/listing_text.h"
#include "support/png_pixels.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zk {
namespace {

using Columns = std::array<float, 6>;

struct TestTrace {
  float distance;
  float azimuth;
  std::function<Columns(double time)> columns; // the six amplitude columns at a time
};

// 201 samples from 0 to 100 s, half a second apart.
constexpr int kSamples = 201;
constexpr double kEndTime = 100.0;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::string listingOf(const std::vector<TestTrace> &traces) {
  std::vector<std::string> lines = {"Options", parameterLine(std::to_string(kSamples),
                                                             std::to_string(traces.size()), "0.0",
                                                             number(kEndTime))};
  for (const TestTrace &trace : traces) {
    lines.push_back(traceHeaderLine(number(trace.distance), number(trace.azimuth)));
    for (int i = 0; i < kSamples; ++i) {
      const double time = i * kEndTime / (kSamples - 1);
      const Columns values = trace.columns(time);
      std::vector<std::string> texts;
      for (const float value : values)
        texts.push_back(number(value));
      lines.push_back(sampleLine(number(time), {texts.begin(), texts.end()}));
    }
  }
  return joinLines(lines);
}

// Column 3 (the vertical) alone.
std::function<Columns(double)> vertical(std::function<double(double)> wave) {
  return [wave](double t) { return Columns{0, 0, static_cast<float>(wave(t)), 0, 0, 0}; };
}

double sine(double t) {
  return std::sin(2.0 * std::numbers::pi * t / 20.0);
}

// A pulse one sample wide at `at` seconds.
std::function<double(double)> pulseAt(std::vector<double> times) {
  return [times](double t) {
    for (const double at : times)
      if (std::fabs(t - at) < 0.25)
        return 1.0;
    return 0.0;
  };
}

int shell(const std::string &command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
  std::string svg;
  PngImage image;
  int traces = 0; // in the listing, for the placement
};

// The converter's picture of `traces` with `options`, parsed and rendered.
Picture draw(const std::vector<TestTrace> &traces, std::vector<std::string> options) {
  const Scratch scratch;
  scratch.writeListing(listingOf(traces));
  options.insert(options.begin(), {"--section", "s.svg"});
  options.push_back("0");
  const RunResult run = scratch.run(options);
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  Picture picture;
  picture.traces = static_cast<int>(traces.size());
  picture.svg = readWholeFile(scratch.work() / "s.svg");
  const std::string svg = (scratch.work() / "s.svg").string();
  const std::string png = (scratch.work() / "s.png").string();
  EXPECT_EQ(shell("xmllint --noout '" + svg + "'"), 0);
  EXPECT_EQ(shell("rsvg-convert -o '" + png + "' '" + svg + "'"), 0);
  std::string failure;
  EXPECT_TRUE(decodePng(readWholeFile(png), picture.image, failure)) << failure;
  return picture;
}

bool toolsFound() {
  return shell("command -v xmllint") == 0 && shell("command -v rsvg-convert") == 0;
}

bool isInk(const Rgb &p) {
  return p.red + p.green + p.blue < 700;
}

// The filled lobes' colour, not the wiggle's antialiased edge over white.
bool isFill(const Rgb &p) {
  return std::abs(p.red - 0x6a) <= 8 && std::abs(p.green - 0x84) <= 8 &&
         std::abs(p.blue - 0xb6) <= 8;
}

// The inside of panel `panel`, the frame left out, cut to rows [top, bottom).
struct Region {
  int left, right, top, bottom;
};

Region panelInside(const Picture &picture, int panel, double top = 0.0, double bottom = 1e9) {
  const SectionPlacement place = placementFor(picture.traces);
  const double panelTop = kSectionTop + 2.0;
  const double panelBottom = kSectionTop + place.panelHeight - 2.0;
  return {
      static_cast<int>(panelLeft(panel)) + 2, static_cast<int>(panelLeft(panel) + kPanelWidth) - 2,
      static_cast<int>(std::max(top, panelTop)), static_cast<int>(std::min(bottom, panelBottom))};
}

// The baseline of the trace at `distance` on an axis from `nearest` to `farthest` km.
double baseline(const Picture &picture, double distance, double nearest, double farthest) {
  const SectionPlacement place = placementFor(picture.traces);
  return place.top + (distance - nearest) / (farthest - nearest) * (place.bottom - place.top);
}

struct InkExtent {
  int top = 1 << 30;
  int bottom = -1;
  double topX = 0.0; // mean x of the topmost ink's pixel centres
  int pixels = 0;
  int height() const { return bottom < 0 ? 0 : bottom - top + 1; }
};

InkExtent inkIn(const Picture &picture, const Region &region) {
  InkExtent ink;
  int topCount = 0;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      if (!isInk(picture.image.at(x, y)))
        continue;
      ++ink.pixels;
      if (y < ink.top) {
        ink.top = y;
        ink.topX = 0.0;
        topCount = 0;
      }
      if (y == ink.top) {
        ink.topX += x + 0.5;
        ++topCount;
      }
      ink.bottom = std::max(ink.bottom, y);
    }
  if (topCount > 0)
    ink.topX /= topCount;
  return ink;
}

std::vector<TestTrace> pulsesArrivingAt(double velocity) {
  std::vector<TestTrace> traces;
  for (const float distance : {100.0f, 200.0f, 300.0f, 400.0f})
    traces.push_back({distance, 0.0f, vertical(pulseAt({distance / velocity}))});
  return traces;
}

// Where each trace's pulse peaks, in pixels from the panel's left.
std::vector<double> pulseColumns(const Picture &picture) {
  std::vector<double> columns;
  const double amplitude = placementFor(picture.traces).amplitude;
  for (const double distance : {100.0, 200.0, 300.0, 400.0}) {
    const double row = baseline(picture, distance, 100.0, 400.0);
    columns.push_back(
        inkIn(picture, panelInside(picture, 0, row - amplitude - 3.0, row - 3.0)).topX -
        panelLeft(0));
  }
  return columns;
}

TEST(RecordSectionOptions, ReductionLinesUpPulsesThatArriveAtTheVelocity) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const auto traces = pulsesArrivingAt(5.0);
  struct Case {
    std::vector<std::string> options;
    std::vector<double> columns; // of the four pulses, in pixels
  };
  const Case cases[] = {
      // The listing's own time, 0 to 100 s: the pulses at 20, 40, 60, 80 s.
      {{"--section-components", "z"}, {72.0, 144.0, 216.0, 288.0}},
      // Reduced at 5 km/s they all stand at 0 s, the middle of -80 to 80 s.
      {{"--section-components", "z", "--section-reduce", "5"}, {180.0, 180.0, 180.0, 180.0}},
      // In the window -10 to 30 s, a quarter of the way.
      {{"--section-components=z", "--section-reduce=5", "--section-time=-10:30"},
       {90.0, 90.0, 90.0, 90.0}},
      // From -10 s to the latest reduced sample, 80 s (the trace at 100 km):
      // a ninth of the way.
      {{"--section-components=z", "--section-reduce=5", "--section-time=-10:"},
       {40.0, 40.0, 40.0, 40.0}},
  };
  for (const Case &c : cases) {
    const std::vector<double> columns = pulseColumns(draw(traces, c.options));
    ASSERT_EQ(columns.size(), c.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
      EXPECT_NEAR(columns[i], c.columns[i], 2.0) << c.options.back() << ", pulse " << i;
  }
  // A reduction at another velocity does not line them up.
  const std::vector<double> columns =
      pulseColumns(draw(traces, {"--section-components", "z", "--section-reduce", "8"}));
  EXPECT_GT(columns.back() - columns.front(), 40.0);
}

TEST(RecordSectionOptions, OneScaleForTheSectionShowsTheRatioOfAmplitudes) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  // 4 at 100 km, 1 at 400 km, flat traces between them.
  const std::vector<TestTrace> traces = {
      {100.0f, 0.0f, vertical([](double t) { return 4.0 * sine(t); })},
      {200.0f, 0.0f, vertical([](double) { return 0.0; })},
      {300.0f, 0.0f, vertical([](double) { return 0.0; })},
      {400.0f, 0.0f, vertical(sine)},
  };
  struct Case {
    const char *scale;
    double low, high; // of the ratio of the two traces' drawn heights
  };
  const Case cases[] = {
      {"trace", 0.9, 1.1},
      {"section", 3.3, 4.5},
      // Times the distance, 400 both.
      {"distance:1", 0.9, 1.1},
  };
  for (const Case &c : cases) {
    const Picture picture = draw(traces, {"--section-components", "z", "--section-scale", c.scale});
    const double amplitude = placementFor(picture.traces).amplitude;
    const double near = baseline(picture, 100.0, 100.0, 400.0);
    const double far = baseline(picture, 400.0, 100.0, 400.0);
    const InkExtent a =
        inkIn(picture, panelInside(picture, 0, near - amplitude - 4.0, near + amplitude + 4.0));
    const InkExtent b =
        inkIn(picture, panelInside(picture, 0, far - amplitude - 4.0, far + amplitude + 4.0));
    ASSERT_GT(b.height(), 0) << c.scale;
    const double ratio = static_cast<double>(a.height()) / b.height();
    EXPECT_GE(ratio, c.low) << c.scale;
    EXPECT_LE(ratio, c.high) << c.scale;
  }
}

TEST(RecordSectionOptions, RadialMotionWavesInRAndFlatInT) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  // Column 1 is the first horizontal pair's first half: radial motion alone,
  // at azimuths that mix it into east and north differently.
  std::vector<TestTrace> traces;
  for (const auto &[distance, azimuth] :
       {std::pair{100.0f, 30.0f}, std::pair{200.0f, 120.0f}, std::pair{300.0f, 250.0f}})
    traces.push_back({distance, azimuth, [](double t) {
                        return Columns{static_cast<float>(sine(t)), 0, 0, 0, 0, 0};
                      }});
  const Picture picture = draw(traces, {"--section-components", "zrt"});
  const double amplitude = placementFor(picture.traces).amplitude;
  for (int trace = 0; trace < 3; ++trace) {
    const double row = baseline(picture, 100.0 * (trace + 1), 100.0, 300.0);
    const auto height = [&](int panel) {
      return inkIn(picture,
                   panelInside(picture, panel, row - amplitude / 2.0, row + amplitude / 2.0))
          .height();
    };
    EXPECT_LE(height(0), 3) << "Z of trace " << trace;
    EXPECT_GE(height(1), amplitude * 0.9) << "R of trace " << trace;
    EXPECT_LE(height(2), 3) << "T of trace " << trace;
  }
  EXPECT_NE(picture.svg.find(">Z</text>"), std::string::npos);
  EXPECT_NE(picture.svg.find(">R</text>"), std::string::npos);
  EXPECT_NE(picture.svg.find(">T</text>"), std::string::npos);
}

TEST(RecordSectionOptions, FillDarkensOnlyThePositiveSide) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(sine)}};
  const Picture plain = draw(traces, {"--section-components", "z"});
  const Picture filled = draw(traces, {"--section-components", "z", "--section-fill"});
  const SectionPlacement place = placementFor(1);
  const double row = (place.top + place.bottom) / 2.0; // one trace: the middle
  // Pixels the fill changed, and of those the fill's own colour.
  const auto changed = [&](const Region &region, bool fillColour) {
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y)
      for (int x = region.left; x < region.right; ++x) {
        const Rgb &a = plain.image.at(x, y);
        const Rgb &b = filled.image.at(x, y);
        const bool differs = a.red != b.red || a.green != b.green || a.blue != b.blue;
        count += differs && (!fillColour || isFill(b)) ? 1 : 0;
      }
    return count;
  };
  const Region above = panelInside(plain, 0, row - place.amplitude - 4.0, row - 1.0);
  const Region below = panelInside(plain, 0, row + 1.0, row + place.amplitude + 4.0);
  EXPECT_EQ(changed(below, false), 0);
  // Five lobes of about 36 × 30 pixels, less the wiggle over them.
  EXPECT_GT(changed(above, true), 2000);
}

TEST(RecordSectionOptions, WindowsCutWhereTheySay) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  // Pulses at 10, 30, 50, 70, 90 s; the window 20 to 60 s keeps those at 30
  // and 50 s, a quarter and three quarters of the way across.
  const Picture timed = draw({{100.0f, 0.0f, vertical(pulseAt({10.0, 30.0, 50.0, 70.0, 90.0}))}},
                             {"--section-components", "z", "--section-time", "20:60"});
  const SectionPlacement place = placementFor(1);
  const double row = (place.top + place.bottom) / 2.0;
  std::vector<double> peaks; // columns whose ink reaches half the amplitude, from the panel's left
  double lastInk = 0.0;
  const Region high =
      panelInside(timed, 0, row - place.amplitude - 3.0, row - place.amplitude / 2.0);
  for (int x = high.left; x < high.right; ++x) {
    bool ink = false;
    for (int y = high.top; y < high.bottom; ++y)
      ink = ink || isInk(timed.image.at(x, y));
    const double column = x + 0.5 - panelLeft(0);
    if (ink && (peaks.empty() || column > lastInk + 3.0))
      peaks.push_back(column);
    if (ink)
      lastInk = column;
  }
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_NEAR(peaks[0], 90.0, 3.0);
  EXPECT_NEAR(peaks[1], 270.0, 3.0);
  EXPECT_NE(timed.svg.find("Time window 20 s to 60 s."), std::string::npos);

  // The distance window 150 to 350 km keeps the traces at 200 and 300 km,
  // flat but for a pulse at 50 s.
  std::vector<TestTrace> traces;
  for (const float distance : {100.0f, 200.0f, 300.0f, 400.0f})
    traces.push_back({distance, 0.0f, vertical(pulseAt({50.0}))});
  const Picture near = draw(traces, {"--section-components", "z", "--section-distance", "150:350"});
  EXPECT_NE(near.svg.find(">200 km, 0&#176;<"), std::string::npos);
  EXPECT_NE(near.svg.find(">300 km, 0&#176;<"), std::string::npos);
  EXPECT_EQ(near.svg.find(">100 km, 0&#176;<"), std::string::npos);
  EXPECT_EQ(near.svg.find(">400 km, 0&#176;<"), std::string::npos);
  EXPECT_NE(near.svg.find("Distance window 150 km to 350 km: 2 traces of 4."), std::string::npos);
  // Two baselines, drawn as for two traces, a quarter and three quarters
  // down the axis from 150 to 350 km: the rows that ink crosses the panel in.
  const SectionPlacement two = placementFor(4, 2);
  const Region panel = panelInside(near, 0);
  std::vector<double> baselines;
  for (int y = panel.top; y < panel.bottom; ++y) {
    if (inkIn(near, {panel.left, panel.right, y, y + 1}).pixels <
        (panel.right - panel.left) * 8 / 10)
      continue;
    if (baselines.empty() || y > baselines.back() + 2.0)
      baselines.push_back(y);
  }
  ASSERT_EQ(baselines.size(), 2u);
  EXPECT_NEAR(baselines[0], two.top + 0.25 * (two.bottom - two.top), 2.0);
  EXPECT_NEAR(baselines[1], two.top + 0.75 * (two.bottom - two.top), 2.0);

  // A window that leaves no trace: empty panels, and the caption says so.
  const Picture none = draw(traces, {"--section-components", "z", "--section-distance", "1000:"});
  EXPECT_EQ(inkIn(none, panelInside(none, 0)).pixels, 0);
  EXPECT_NE(none.svg.find("Distance window from 1000 km: no trace lies within it, the panels are "
                          "empty."),
            std::string::npos);
}

TEST(RecordSectionOptions, GainCutsTracesAtTheirPanel) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(sine)}};
  const Picture picture =
      draw(traces, {"--section-components", "zr", "--section-gain", "1e30", "--section-fill"});
  const SectionPlacement place = placementFor(1);
  const Region panel = panelInside(picture, 0);
  // The waves fill the panel from top to bottom, and nothing of them lies
  // between the panels (left of the next one's distance ticks) or above them.
  const InkExtent inside = inkIn(picture, panel);
  EXPECT_LE(inside.top, panel.top + 1);
  EXPECT_GE(inside.bottom, panel.bottom - 2);
  EXPECT_EQ(inkIn(picture, {static_cast<int>(panelLeft(0) + kPanelWidth) + 2,
                            static_cast<int>(panelLeft(1)) - 6, static_cast<int>(kSectionTop),
                            static_cast<int>(kSectionTop + place.panelHeight)})
                .pixels,
            0);
  EXPECT_EQ(inkIn(picture, {panel.left, panel.right, static_cast<int>(kSectionTop) - 8,
                            static_cast<int>(kSectionTop) - 1})
                .pixels,
            0);
}

} // namespace
} // namespace zk
