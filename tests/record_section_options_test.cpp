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
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <utility>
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

// The picture `name` in the scratch directory, parsed and rendered.
PngImage rendered(const Scratch &scratch, const std::string &name) {
  const std::string svg = (scratch.work() / name).string();
  const std::string png = svg + ".png";
  EXPECT_EQ(shell("xmllint --noout '" + svg + "'"), 0);
  EXPECT_EQ(shell("rsvg-convert -o '" + png + "' '" + svg + "'"), 0);
  PngImage image;
  std::string failure;
  EXPECT_TRUE(decodePng(readWholeFile(png), image, failure)) << failure;
  return image;
}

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
  picture.image = rendered(scratch, "s.svg");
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

// The picture's height in its <svg> element.
double pictureHeight(const std::string &svg) {
  const std::string key = R"(height=")";
  const std::size_t at = svg.find(key);
  return at == std::string::npos ? -1.0 : std::stod(svg.substr(at + key.size()));
}

std::size_t captionLines(const std::string &svg) {
  std::size_t lines = 0;
  for (std::size_t at = svg.find(R"(font-size="11")"); at != std::string::npos;
       at = svg.find(R"(font-size="11")", at + 1))
    ++lines;
  return lines;
}

TEST(RecordSectionOptions, LongOptionValuesWrapTheCaptionWithinThePicture) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(sine)},
                                         {200.0f, 0.0f, vertical(sine)}};
  const std::vector<std::string> common = {
      "--section-components", "zrt",
      "--section-reduce",     "7.123456789012345",
      "--section-time",       "1.2345678901234567e299:1.2345678901234567e300"};
  // Written as the traces come, its caption's room decided at the start; and
  // written at the end, when the whole section decides the scale. No sample
  // lies in the window, and the caption says so too.
  std::vector<std::string> atTheEnd = common;
  for (const char *option :
       {"--section-distance", "-1.2345678901234567e-300:1.2345678901234567e300", "--section-scale",
        "distance:-1.2345678901234567e-300", "--section-gain", "1.2345678901234567e-300",
        "--section-fill"})
    atTheEnd.push_back(option);
  for (const std::vector<std::string> &options : {common, atTheEnd}) {
    const Picture picture = draw(traces, options);
    const PngImage &image = picture.image;
    const int captionTop =
        static_cast<int>(kSectionTop + placementFor(2).panelHeight + kBelowPanels);
    // Ink in the caption's rows, but none within its margin of the right
    // edge, nor in the bottom rows, where a line the height did not allow for
    // would be cut.
    EXPECT_GT(inkIn(picture, {0, image.width, captionTop, image.height}).pixels, 0);
    EXPECT_EQ(inkIn(picture, {image.width - static_cast<int>(kCaptionLeft), image.width, captionTop,
                              image.height})
                  .pixels,
              0)
        << options.size();
    EXPECT_EQ(inkIn(picture, {0, image.width, image.height - 3, image.height}).pixels, 0)
        << options.size();
    // More lines than the five of a caption with options: a long one wrapped.
    EXPECT_GT(captionLines(picture.svg), 5u) << options.size();
  }
}

// The picture is as tall as its caption: exactly where the paths wait for
// the end; where they are written as they come, with room for the longest
// caption the run could give, which here is the caption itself.
TEST(RecordSectionOptions, ThePictureIsAsTallAsItsCaption) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(sine)},
                                         {200.0f, 0.0f, vertical(sine)}};
  struct Case {
    std::vector<std::string> options;
    int drawn; // traces, for the placement
  };
  const Case cases[] = {
      {{"--section-time", "20:60"}, 2},
      {{"--section-time", "20:60", "--section-distance", "150:"}, 1},
      {{"--section-components", "zrt", "--section-time", "1.2345678901234567e299:",
        "--section-distance", "-1.2345678901234567e-300:1.2345678901234567e300"},
       2},
  };
  for (const Case &c : cases) {
    const Picture picture = draw(traces, c.options);
    EXPECT_EQ(pictureHeight(picture.svg),
              sectionHeight(placementFor(2, c.drawn), static_cast<int>(captionLines(picture.svg))))
        << ::testing::PrintToString(c.options);
  }
}

TEST(RecordSectionOptions, DistanceScalingBeyondTheDoublesDrawsTheFarthestTallest) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  // Equal waves at 100 and 400 km: |x|^400 makes the far one 4^400 times the
  // near one, which no double holds, and so the near one flat.
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(sine)},
                                         {400.0f, 0.0f, vertical(sine)}};
  const Picture picture =
      draw(traces, {"--section-components", "z", "--section-scale", "distance:400"});
  const double amplitude = placementFor(2).amplitude;
  // The ink above each baseline, where the other trace does not reach.
  const auto inkAbove = [&](double distance) {
    const double row = baseline(picture, distance, 100.0, 400.0);
    return inkIn(picture, panelInside(picture, 0, row - amplitude - 3.0, row - 3.0)).height();
  };
  EXPECT_GT(inkAbove(400.0), amplitude * 3 / 4);
  EXPECT_EQ(inkAbove(100.0), 0) << "flat";
  // At 0 km |x|^-1 is infinite: that trace is drawn to its own peak, and named.
  const Picture inverse = draw({{0.0f, 0.0f, vertical(sine)}, {400.0f, 0.0f, vertical(sine)}},
                               {"--section-scale", "distance:-1"});
  EXPECT_NE(inverse.svg.find("Trace 1 (0 km), where |x|^-1 is not finite, is drawn to its own "
                             "largest absolute value."),
            std::string::npos);
}

// The moveout lines' colour, antialiased or not, and nothing of the traces' blue.
bool isMoveout(const Rgb &p) {
  return p.red - p.green >= 50 && p.red - p.blue >= 50;
}

// A slow sine (40 s) and a fast one (2.5 s, half as large) on one trace:
// the low-pass leaves the slow one, a thin line that sweeps the trace's
// height; the high-pass the fast one, a band of the trace's full height
// around the baseline.
TEST(RecordSectionReading, FiltersPartASlowAndAFastSine) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical([](double t) {
                                            return std::sin(2.0 * std::numbers::pi * t / 40.0) +
                                                   0.5 * std::sin(2.0 * std::numbers::pi * t / 2.5);
                                          })}};
  const SectionPlacement place = placementFor(1);
  const double row = (place.top + place.bottom) / 2.0;
  // Pieces of the trace 12 columns wide, more than a period of the fast
  // sine (9 columns), over the middle 80 % of the time: the ends of a
  // filtered trace start from rest.
  struct Piece {
    int height;    // of its ink
    double middle; // of its ink, from the baseline
  };
  const auto pieces = [&](const Picture &picture, int width) {
    const Region panel =
        panelInside(picture, 0, row - place.amplitude - 4.0, row + place.amplitude + 4.0);
    const int margin = (panel.right - panel.left) / 10;
    std::vector<Piece> found;
    for (int x = panel.left + margin; x + width <= panel.right - margin; x += width) {
      const InkExtent ink = inkIn(picture, {x, x + width, panel.top, panel.bottom});
      found.push_back({ink.height(), (ink.top + ink.bottom + 1) / 2.0 - row});
    }
    return found;
  };
  const auto medianHeight = [](const std::vector<Piece> &found) {
    std::vector<int> heights;
    for (const Piece &piece : found)
      heights.push_back(piece.height);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
  };
  const auto farthestMiddle = [](const std::vector<Piece> &found) {
    double farthest = 0.0;
    for (const Piece &piece : found)
      farthest = std::max(farthest, std::fabs(piece.middle));
    return farthest;
  };
  const Picture plain = draw(traces, {"--section-components", "z"});
  const Picture low = draw(traces, {"--section-components=z", "--section-filter=lowpass:0.1"});
  const Picture high = draw(traces, {"--section-components=z", "--section-filter=highpass:0.2"});
  // Unfiltered, the fast sine is no thin line, and the slow one carries it up and down.
  EXPECT_GE(medianHeight(pieces(plain, 1)), 6);
  EXPECT_GE(farthestMiddle(pieces(plain, 12)), 0.4 * place.amplitude);
  // Low-passed: a line of a few pixels in each column, the slow sine at the
  // trace's full height.
  EXPECT_LE(medianHeight(pieces(low, 1)), 4);
  EXPECT_GE(farthestMiddle(pieces(low, 12)), 0.8 * place.amplitude);
  // High-passed: in every piece the fast sine from the trace's top to its
  // bottom, centred on the baseline.
  for (const Piece &piece : pieces(high, 12)) {
    EXPECT_GE(piece.height, 1.8 * place.amplitude);
    EXPECT_LE(std::fabs(piece.middle), 0.1 * place.amplitude);
  }
}

// The picture alone is filtered: the trace and SAC files are those of the run without it.
TEST(RecordSectionReading, FilterLeavesTheTraceAndSacFilesAlone) {
  const std::string listing = listingOf(
      {{100.0f, 30.0f, [](double t) {
          return Columns{static_cast<float>(sine(t)), 0.5f, static_cast<float>(t / 50.0), 0, 0, 0};
        }}});
  const auto files = [&](std::vector<std::string> options) {
    const Scratch scratch;
    scratch.writeListing(listing);
    options.insert(options.end(), {"--section", "s.svg", "--sac", "sac", "50"});
    EXPECT_EQ(scratch.run(options).exitStatus, 0);
    std::map<std::string, std::string> written = scratch.files();
    written.erase("s.svg");
    return written;
  };
  EXPECT_EQ(files({"--section-filter", "bandpass:0.1:0.5"}), files({}));
}

// Zero phase: a pulse low-passed or band-passed peaks in its own column.
TEST(RecordSectionReading, FilteredPulseStaysInItsColumn) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  // A pulse at 30 s of 0 to 100 s: column 108.
  const std::vector<TestTrace> traces = {{100.0f, 0.0f, vertical(pulseAt({30.0}))}};
  const SectionPlacement place = placementFor(1);
  const double row = (place.top + place.bottom) / 2.0;
  const auto peakAndWidth = [&](std::vector<std::string> options) {
    options.insert(options.begin(), {"--section-components", "z"});
    const Picture picture = draw(traces, options);
    const Region upper = panelInside(picture, 0, row - place.amplitude - 3.0, row - 3.0);
    const InkExtent ink = inkIn(picture, upper);
    // Columns whose ink reaches above half the amplitude.
    int wide = 0;
    for (int x = upper.left; x < upper.right; ++x)
      wide += inkIn(picture, {x, x + 1, upper.top, static_cast<int>(row - place.amplitude / 2.0)})
                  .pixels > 0;
    return std::pair(ink.topX - panelLeft(0), wide);
  };
  const auto [plainPeak, plainWidth] = peakAndWidth({});
  EXPECT_NEAR(plainPeak, 108.0, 1.5);
  for (const char *filter : {"lowpass:0.1", "bandpass:0.02:0.1"}) {
    const auto [peak, width] = peakAndWidth({"--section-filter", filter});
    EXPECT_NEAR(peak, 108.0, 1.5) << filter;
    EXPECT_GT(width, plainWidth + 4) << filter << ": the filter left the pulse as it was";
  }
}

// Pulses that tell the traces apart, at 20, 40, 60 and 80 s (columns 72, 144,
// 216, 288), on traces whose azimuths do not follow their distances.
std::vector<TestTrace> tracesAroundTheCompass() {
  return {{100.0f, 270.0f, vertical(pulseAt({20.0}))},
          {200.0f, 10.0f, vertical(pulseAt({40.0}))},
          {300.0f, -180.0f, vertical(pulseAt({60.0}))}, // 180
          {400.0f, 450.0f, vertical(pulseAt({80.0}))}}; // 90
}

// The baseline of the trace whose pulse stands at `column` of the panel:
// the top of the tallest run of ink there, the pulse, is its peak, drawn
// the traces' amplitude above its baseline.
double pulseBaseline(const Picture &picture, double column) {
  const Region panel = panelInside(picture, 0);
  int best = 0;
  int top = -1;
  for (int x = static_cast<int>(panelLeft(0) + column) - 2;
       x <= static_cast<int>(panelLeft(0) + column) + 2; ++x) {
    int run = 0;
    for (int y = panel.top; y < panel.bottom; ++y) {
      run = isInk(picture.image.at(x, y)) ? run + 1 : 0;
      if (run > best) {
        best = run;
        top = y - run + 1;
      }
    }
  }
  return top + placementFor(picture.traces).amplitude;
}

TEST(RecordSectionReading, ByAzimuthTheTracesComeInAzimuthOrder) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const Picture picture =
      draw(tracesAroundTheCompass(), {"--section-components", "z", "--section-order", "azimuth"});
  const SectionPlacement place = placementFor(4);
  const double columns[] = {72.0, 144.0, 216.0, 288.0};
  const double azimuths[] = {270.0, 10.0, 180.0, 90.0};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(pulseBaseline(picture, columns[i]),
                place.top + azimuths[i] / 360.0 * (place.bottom - place.top), 2.0)
        << "trace " << i;
  EXPECT_NE(picture.svg.find(">azimuth (\xC2\xB0)</text>"), std::string::npos);
  EXPECT_EQ(picture.svg.find(">distance (km)</text>"), std::string::npos);
  EXPECT_NE(picture.svg.find("Traces down by azimuth, 0\xC2\xB0 at the top to 360\xC2\xB0 at the "
                             "bottom."),
            std::string::npos);
  // By distance, the same traces stand in the listing's order.
  const Picture byDistance = draw(tracesAroundTheCompass(), {"--section-components", "z"});
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(pulseBaseline(byDistance, columns[i]),
                baseline(byDistance, 100.0 * (i + 1), 100.0, 400.0), 2.0)
        << "trace " << i;
}

// Whether the moveout colour lies within 2 pixels of (x, y).
bool moveoutNear(const Picture &picture, double x, double y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (isMoveout(picture.image.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy)))
        return true;
  return false;
}

// Pulses built to arrive at x/6 km/s: the line of 6 km/s passes through each
// of them on the listing's and on a reduced time axis, that of 3.5 km/s
// through none; by azimuth, a mark stands on each.
TEST(RecordSectionReading, MoveoutLinePassesThroughArrivalsOnIt) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const auto traces = pulsesArrivingAt(6.0);
  const double distances[] = {100.0, 200.0, 300.0, 400.0};
  struct Case {
    std::vector<std::string> options;
    double columnPerKm; // of the arrivals
    double column0;
  };
  const Case cases[] = {
      // 0 to 100 s over 360 columns.
      {{"--section-components", "z", "--section-lines", "6"}, 3.6 / 6.0, 0.0},
      {{"--section-components=z", "--section-lines=3.5,6"}, 3.6 / 6.0, 0.0},
      // Reduced at 6 km/s every arrival stands at 0 s, on an axis from the
      // earliest reduced sample, -400/6 s, to the latest, 100 - 100/6 s.
      {{"--section-components=z", "--section-lines=6", "--section-reduce=6"},
       0.0,
       360.0 * (400.0 / 6.0) / 150.0},
      // Reduced at 8 km/s, from -50 s to 87.5 s: 0 s at 130.9, x/6 − x/8 = x/24.
      {{"--section-components=z", "--section-lines=6", "--section-reduce=8"},
       360.0 / 137.5 / 24.0,
       360.0 * 50.0 / 137.5},
  };
  for (const Case &c : cases) {
    const Picture picture = draw(traces, c.options);
    for (const double distance : distances) {
      const double x = panelLeft(0) + c.column0 + c.columnPerKm * distance;
      const double y = baseline(picture, distance, 100.0, 400.0);
      EXPECT_TRUE(moveoutNear(picture, x, y)) << c.options.back() << " at " << distance << " km";
    }
    EXPECT_NE(picture.svg.find(">6 km/s</text>"), std::string::npos) << c.options.back();
  }
  // The line of 3.5 km/s alone misses them all.
  const Picture slow = draw(traces, {"--section-components", "z", "--section-lines", "3.5"});
  for (const double distance : distances)
    EXPECT_FALSE(
        moveoutNear(slow, panelLeft(0) + 0.6 * distance, baseline(slow, distance, 100.0, 400.0)))
        << distance << " km";
  // By azimuth (the listing's traces all at 0°, here spread around the
  // compass), a mark on each trace at its arrival, and none at 3.5 km/s.
  std::vector<TestTrace> turned = traces;
  const double azimuths[] = {40.0, 300.0, 160.0, 220.0};
  for (int i = 0; i < 4; ++i)
    turned[i].azimuth = static_cast<float>(azimuths[i]);
  const Picture marked =
      draw(turned, {"--section-components=z", "--section-order=azimuth", "--section-lines=6"});
  const SectionPlacement place = placementFor(4);
  for (int i = 0; i < 4; ++i) {
    const double y = place.top + azimuths[i] / 360.0 * (place.bottom - place.top);
    EXPECT_TRUE(moveoutNear(marked, panelLeft(0) + 0.6 * distances[i], y)) << "trace " << i;
    EXPECT_FALSE(moveoutNear(marked, panelLeft(0) + 3.6 * distances[i] / 3.5, y)) << "trace " << i;
  }
  EXPECT_NE(marked.svg.find("A mark on each trace at t = |x|/V for V = 6 km/s."),
            std::string::npos);
}

// The pixels of `picture` rendered without the moveout lines' labels.
PngImage withoutLabels(const Picture &picture) {
  std::string svg = picture.svg;
  for (std::size_t at; (at = svg.find(" km/s</text>")) != std::string::npos;) {
    const std::size_t start = svg.rfind("<text ", at);
    svg.erase(start, at + std::string_view(" km/s</text>").size() - start);
  }
  const Scratch scratch;
  std::ofstream(scratch.work() / "unlabelled.svg", std::ios::binary) << svg;
  return rendered(scratch, "unlabelled.svg");
}

struct SvgPoint {
  double x = 0.0;
  double y = 0.0;
};

// The number after the next `key` of `svg` from `at` on, as `x="…"` gives it.
double numberAfter(const std::string &svg, std::string_view key, std::size_t &at) {
  at = svg.find(key, at) + key.size();
  return std::strtod(svg.c_str() + at, nullptr);
}

// The first panel's moveout lines (their points) and labels (their anchors),
// in the order they are written, and its rectangle by the layout.
struct PanelMoveout {
  std::vector<std::vector<SvgPoint>> lines;
  std::vector<SvgPoint> labels;
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

PanelMoveout firstPanelMoveout(const Picture &picture) {
  const std::string &svg = picture.svg;
  PanelMoveout panel;
  panel.left = panelLeft(0);
  panel.top = kSectionTop;
  panel.right = panelLeft(0) + kPanelWidth;
  panel.bottom = kSectionTop + placementFor(picture.traces).panelHeight;
  std::size_t at = svg.find("fill=\"none\" stroke=\"#c8281e\"");
  const std::size_t linesEnd = svg.find("</g>", at);
  while ((at = svg.find("<polyline points=\"", at)) < linesEnd) {
    at += std::string_view("<polyline points=\"").size();
    std::vector<SvgPoint> points;
    for (const char *p = svg.c_str() + at; *p != '"';) {
      char *end = nullptr;
      SvgPoint point;
      point.x = std::strtod(p, &end);
      point.y = std::strtod(end + 1, &end);
      points.push_back(point);
      p = *end == ' ' ? end + 1 : end;
    }
    panel.lines.push_back(points);
  }
  const std::size_t labelsEnd = svg.find("</g>", linesEnd + 4);
  for (at = linesEnd; (at = svg.find("<text x=\"", at)) < labelsEnd;) {
    SvgPoint anchor;
    anchor.x = numberAfter(svg, "x=\"", at);
    anchor.y = numberAfter(svg, "y=\"", at);
    panel.labels.push_back(anchor);
  }
  return panel;
}

// Where the line's last part, from its last but one point to its last, leaves
// the panel or ends: the far end of what the panel shows of a line whose
// distances grow downwards.
SvgPoint visibleFarEnd(const PanelMoveout &panel, const std::vector<SvgPoint> &line) {
  const SvgPoint from = line[line.size() - 2];
  const SvgPoint to = line.back();
  double t = 1.0;
  const auto limit = [&](double start, double end, double low, double high) {
    if (end > high)
      t = std::min(t, (high - start) / (end - start));
    if (end < low)
      t = std::min(t, (low - start) / (end - start));
  };
  limit(from.x, to.x, panel.left, panel.right);
  limit(from.y, to.y, panel.top, panel.bottom);
  return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
}

// Each line's label stands at its line's far end, clear of every line,
// whatever their slopes, and within its panel: every line has a label, each
// anchored near the far end of what the panel shows of its line; no pixel the
// labels change lies within a pixel of a line's, nor outside the panel.
TEST(RecordSectionReading, MoveoutLabelsStandClearOfTheLines) {
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found";
  const auto traces = pulsesArrivingAt(6.0);
  const std::vector<std::string> cases[] = {
      // Steep and shallow lines to the panel's foot and out at its side.
      {"--section-components=z", "--section-lines=3.5,6,12"},
      {"--section-components=z", "--section-lines=1.5,2.5"},
      {"--section-components=z", "--section-lines=0.7,1"},
      // Reduced: one leaning back, one forward, as the example's; a shallow
      // one out at the panel's foot.
      {"--section-components=z", "--section-lines=6.1,3.5", "--section-reduce=6"},
      {"--section-components=z", "--section-lines=8,4.5", "--section-reduce=6"},
      {"--section-components=z", "--section-lines=5", "--section-reduce=6", "--section-time=3:12"},
      {"--section-components=z", "--section-lines=5", "--section-reduce=6", "--section-time=10:20"},
      // Bent at x = 0, from a window across it.
      {"--section-components=z", "--section-lines=6,3.5", "--section-distance=-500:500"},
      {"--section-components=z", "--section-lines=6,3.5", "--section-distance=-400:400"},
  };
  for (const auto &options : cases) {
    const std::string name = options[1] + " " + options.back();
    const Picture picture = draw(traces, options);
    const PanelMoveout moveout = firstPanelMoveout(picture);
    ASSERT_EQ(moveout.labels.size(), moveout.lines.size()) << name;
    for (std::size_t v = 0; v < moveout.lines.size(); ++v) {
      const SvgPoint far = visibleFarEnd(moveout, moveout.lines[v]);
      const SvgPoint label = moveout.labels[v];
      EXPECT_LT(std::hypot(label.x - far.x, label.y - far.y), 90.0)
          << name << ": label " << v << " at " << label.x << "," << label.y
          << ", its line's end at " << far.x << "," << far.y;
    }
    const PngImage lines = withoutLabels(picture);
    ASSERT_EQ(lines.width, picture.image.width);
    ASSERT_EQ(lines.height, picture.image.height);
    const Region panel = panelInside(picture, 0);
    int labelPixels = 0;
    int touching = 0;
    int outside = 0;
    for (int y = 1; y + 1 < lines.height; ++y)
      for (int x = 1; x + 1 < lines.width; ++x) {
        const Rgb a = picture.image.at(x, y);
        const Rgb b = lines.at(x, y);
        if (a.red == b.red && a.green == b.green && a.blue == b.blue)
          continue;
        ++labelPixels;
        outside += x < panel.left || x >= panel.right || y < panel.top || y >= panel.bottom;
        bool nearLine = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            nearLine = nearLine || isMoveout(lines.at(x + dx, y + dy));
        touching += nearLine ? 1 : 0;
      }
    EXPECT_GT(labelPixels, 50 * static_cast<int>(moveout.lines.size())) << name;
    EXPECT_EQ(touching, 0) << name;
    EXPECT_EQ(outside, 0) << name;
  }
}

} // namespace
} // namespace zk
