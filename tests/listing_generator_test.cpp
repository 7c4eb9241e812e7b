#include "support/exact_fields.h"
#include "support/listing_text.h"
#include "tools/listing_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zk {
namespace {

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last line has no newline";
  return lines;
}

// Columns first … last (1-based) of a line.
std::string columns(const std::string &line, int first, int last) {
  return line.substr(first - 1, last - first + 1);
}

double number(const std::string &text) {
  return std::strtod(text.c_str(), nullptr);
}

// "0.dddd" or "-.dddd", "E", sign, two digits; a zero mantissa only in "0.0000E+00".
bool isAmplitudeField(std::string_view f) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const bool shape = f.size() == 10 && (f[0] == '0' || f[0] == '-') && f[1] == '.' &&
                     std::all_of(f.begin() + 2, f.begin() + 6, digit) && f[6] == 'E' &&
                     (f[7] == '+' || f[7] == '-') && digit(f[8]) && digit(f[9]);
  return shape && (f[2] != '0' || f == "0.0000E+00");
}

SyntheticListing settings(int traces, int samples, std::uint64_t seed, double start, double end,
                          ListingModel model = ListingModel::compressed) {
  SyntheticListing listing;
  listing.traceCount = traces;
  listing.samplesPerTrace = samples;
  listing.seed = seed;
  listing.startTime = start;
  listing.endTime = end;
  listing.model = model;
  return listing;
}

std::vector<std::string> generatedLines(int traces, int samples, std::uint64_t seed, double start,
                                        double end, ListingModel model = ListingModel::compressed) {
  return splitLines(syntheticListingText(settings(traces, samples, seed, start, end, model)));
}

// Two header lines, then a header line and the sample lines of each trace.
std::size_t listingLineCount(int traces, int samples) {
  return 2u + static_cast<std::size_t>(traces) * (1 + static_cast<std::size_t>(samples));
}

// Field `index` of a sample line (0 the time, 1 to 6 the amplitudes), at the
// columns of the listing's sample-line layout.
std::string sampleField(const std::string &line, int index) {
  const FieldColumns field = sampleLineField(index);
  return line.substr(field.start, field.width);
}

TEST(ListingGenerator, SameSeedGivesSameBytesOtherSeedsDiffer) {
  const std::string first = syntheticListingText(settings(3, 300, 42, 0.0, 2.99));
  EXPECT_EQ(first, syntheticListingText(settings(3, 300, 42, 0.0, 2.99)));
  // Beyond the title, which names the seed, the traces themselves differ.
  const std::string other = syntheticListingText(settings(3, 300, 43, 0.0, 2.99));
  EXPECT_NE(first.substr(first.find('\n')), other.substr(other.find('\n')));

  const SyntheticListing crust = settings(3, 300, 42, 0.0, 14.95, ListingModel::crust);
  EXPECT_EQ(syntheticListingText(crust), syntheticListingText(crust));
}

TEST(ListingGenerator, ParameterLineHoldsCountsAndTimesInTheirColumns) {
  struct Case {
    int traces, samples;
    double start, end;
    const char *samplesField, *tracesField, *startField, *endField;
  };
  for (const Case &c : {
           Case{4, 1500, 0.0, 14.99, " 1500", "  4", "    0.0000", "   14.9900"},
           Case{999, 1, 2.5, 2.5, "    1", "999", "    2.5000", "    2.5000"},
           Case{1, 16500, -5.0, 160.0, "16500", "  1", "   -5.0000", "  160.0000"},
       }) {
    SCOPED_TRACE(c.samplesField);
    const std::vector<std::string> lines = generatedLines(c.traces, c.samples, 1, c.start, c.end);
    ASSERT_EQ(lines.size(), listingLineCount(c.traces, c.samples));
    EXPECT_LE(lines[0].size(), 72u);
    const std::string &parameters = lines[1];
    ASSERT_EQ(parameters.size(), 85u);
    EXPECT_EQ(columns(parameters, 5, 9), c.samplesField);
    EXPECT_EQ(columns(parameters, 14, 16), c.tracesField);
    EXPECT_EQ(columns(parameters, 23, 32), c.startField);
    EXPECT_EQ(columns(parameters, 40, 49), c.endField);
    // The first trace's samples run from the start to the end time.
    EXPECT_EQ(number(sampleField(lines[3], 0)), number(c.startField));
    EXPECT_EQ(number(sampleField(lines[2 + c.samples], 0)), number(c.endField));
  }
}

// Five traces of 400 samples: increasing distances within [nearest,
// farthest], azimuths within [0, 360), every sample line in its columns.
void linesFollowTheirLayouts(const std::vector<std::string> &lines, double nearest,
                             double farthest) {
  constexpr int kTraces = 5;
  constexpr int kSamples = 400;
  ASSERT_EQ(lines.size(), listingLineCount(kTraces, kSamples));
  double previousDistance = 0.0;
  for (int trace = 0; trace < kTraces; ++trace) {
    const std::size_t headerIndex = 2 + trace * (1 + kSamples);
    const std::string &header = lines[headerIndex];
    SCOPED_TRACE(header);
    ASSERT_GE(header.size(), 25u);
    EXPECT_LE(header.size(), 72u);
    const double distance = number(columns(header, 5, 14));
    const double azimuth = number(columns(header, 20, 25));
    EXPECT_GT(distance, previousDistance);
    EXPECT_GE(distance, nearest);
    EXPECT_LE(distance, farthest);
    EXPECT_GE(azimuth, 0.0);
    EXPECT_LT(azimuth, 360.0);
    previousDistance = distance;

    double previousTime = -100.0;
    for (int j = 1; j <= kSamples; ++j) {
      const std::string &line = lines[headerIndex + j];
      ASSERT_EQ(line.size(), 75u) << line;
      // The column before each field is blank.
      for (int field = 0; field < kSampleLineValues; ++field)
        ASSERT_EQ(line[sampleLineField(field).start - 1], ' ') << line;
      const double time = number(sampleField(line, 0));
      ASSERT_GT(time, previousTime) << line;
      previousTime = time;
      for (int field = 1; field < kSampleLineValues; ++field)
        ASSERT_TRUE(isAmplitudeField(sampleField(line, field))) << line;
    }
  }
}

TEST(ListingGenerator, TraceAndSampleLinesFollowTheirLayouts) {
  struct Case {
    ListingModel model;
    double start, end;
    double nearest, farthest; // km
  };
  for (const Case &c : {
           Case{ListingModel::compressed, 0.0, 3.99, 10.0, 900.0},
           Case{ListingModel::crust, -5.0, 14.95, 20.0, 300.0},
       }) {
    SCOPED_TRACE(c.farthest);
    linesFollowTheirLayouts(generatedLines(5, 400, 7, c.start, c.end, c.model), c.nearest,
                            c.farthest);
  }
}

TEST(ListingGenerator, AmplitudeFieldsRoundToFourSignificantDigits) {
  struct Case {
    double value;
    const char *field;
  };
  for (const Case &c : {
           Case{12.34, "0.1234E+02"},
           Case{-12.34, "-.1234E+02"},
           Case{0.0, "0.0000E+00"},
           Case{-0.0, "0.0000E+00"},
           Case{1.0, "0.1000E+01"},
           Case{0.1, "0.1000E+00"},
           Case{9.99951, "0.1000E+02"},
           Case{-0.099996, "-.1000E+00"},
           Case{9.9994, "0.9999E+01"},
           Case{1.5e-7, "0.1500E-06"},
           Case{-2.5e-12, "-.2500E-11"},
           Case{9.87654e98, "0.9877E+99"},
           Case{1.2e-100, "0.1200E-99"},
           Case{1e-101, "0.0000E+00"},
           Case{9.9996e98, "**********"},
           Case{-1e100, "**********"},
       }) {
    char field[10];
    writeAmplitudeField(c.value, field);
    EXPECT_EQ(std::string_view(field, 10), c.field) << c.value;
  }
}

// Peak magnitude of the given amplitudes (1 to 6) over sample lines first … last.
double peak(const std::vector<std::string> &lines, std::size_t first, std::size_t last,
            int firstColumn, int lastColumn) {
  double largest = 0.0;
  for (std::size_t i = first; i <= last; ++i)
    for (int column = firstColumn; column <= lastColumn; ++column)
      largest = std::max(largest, std::fabs(number(sampleField(lines[i], column))));
  return largest;
}

TEST(ListingGenerator, SeismogramsStartQuietlyAndWeakenWithDistance) {
  constexpr int kTraces = 4;
  constexpr int kSamples = 1500;
  const std::vector<std::string> lines = generatedLines(kTraces, kSamples, 1, 0.0, 14.99);
  ASSERT_EQ(lines.size(), listingLineCount(kTraces, kSamples));
  std::vector<double> peaks;
  std::size_t previousOnset = 0;
  for (int trace = 0; trace < kTraces; ++trace) {
    const std::size_t first = 3 + trace * (1 + kSamples);
    const std::size_t last = first + kSamples - 1;
    const double direct = peak(lines, first, last, 1, 3);
    EXPECT_LT(peak(lines, first, last, 4, 6), direct);
    EXPECT_LT(peak(lines, first, first + kSamples / 20, 1, 3), 0.1 * direct);
    // The onset on the vertical component comes later at every greater distance.
    std::size_t onset = first;
    while (onset <= last && peak(lines, onset, onset, 3, 3) < 0.2 * peak(lines, first, last, 3, 3))
      ++onset;
    EXPECT_GT(onset - first, static_cast<std::size_t>(kSamples / 20));
    EXPECT_GT(onset - first, previousOnset);
    previousOnset = onset - first;
    peaks.push_back(direct);
  }
  EXPECT_LT(peaks.back(), 0.5 * peaks.front());
  EXPECT_LE(peaks.front(), 1e2);
}

// One trace of a generated listing: its distance and azimuth, its sample
// times and its first three amplitude columns (radial, transverse, vertical).
struct GeneratedTrace {
  double distance = 0.0, azimuth = 0.0;
  std::vector<double> times;
  std::array<std::vector<double>, 3> direct;
};

std::vector<GeneratedTrace> generatedTraces(const std::vector<std::string> &lines, int traces,
                                            int samples) {
  std::vector<GeneratedTrace> result(traces);
  for (int trace = 0; trace < traces; ++trace) {
    const std::size_t header = 2 + trace * (1 + static_cast<std::size_t>(samples));
    result[trace].distance = number(columns(lines[header], 5, 14));
    result[trace].azimuth = number(columns(lines[header], 20, 25));
    for (int j = 1; j <= samples; ++j) {
      result[trace].times.push_back(number(sampleField(lines[header + j], 0)));
      for (int component = 0; component < 3; ++component)
        result[trace].direct[component].push_back(
            number(sampleField(lines[header + j], 1 + component)));
    }
  }
  return result;
}

// The time of the first sample after time 0 that stands out of the record
// before it by more than 30 standard deviations: a first-arrival pick.
double firstArrival(const GeneratedTrace &trace, int component) {
  const std::vector<double> &values = trace.direct[component];
  double sum = 0.0, squares = 0.0;
  std::size_t quiet = 0;
  for (; trace.times[quiet] < 0.0; ++quiet) {
    sum += values[quiet];
    squares += values[quiet] * values[quiet];
  }
  const double mean = sum / quiet;
  const double deviation = std::sqrt(squares / quiet - mean * mean);
  for (std::size_t j = quiet; j < values.size(); ++j)
    if (std::fabs(values[j] - mean) > 30.0 * deviation)
      return trace.times[j];
  return std::nan("");
}

// The velocity of the straight line fitted by least squares to the picks
// against the distances of the traces from `nearest` to `farthest` km.
double fittedVelocity(const std::vector<GeneratedTrace> &traces, const std::vector<double> &picks,
                      double nearest, double farthest) {
  double n = 0.0, sx = 0.0, st = 0.0, sxx = 0.0, sxt = 0.0;
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const double x = traces[i].distance;
    if (x < nearest || x > farthest)
      continue;
    n += 1.0;
    sx += x;
    st += picks[i];
    sxx += x * x;
    sxt += x * picks[i];
  }
  EXPECT_GE(n, 3.0) << "traces between " << nearest << " and " << farthest << " km";
  return (n * sxx - sx * sx) / (n * sxt - sx * st);
}

// The example's model read back from the samples alone, as a seismologist
// reads a record section: ten traces over 20-300 km at spread azimuths;
// first arrivals at the crust's P velocity near the source and the mantle's
// beyond the crossover, never apart from neighbours by less than 5 or more
// than 9 km/s; P on the vertical and radial component at once; S, the first
// motion across the path, at about 3.5 km/s; amplitudes falling with distance.
TEST(ListingGenerator, CrustModelMovesOutAsCrustOverMantle) {
  constexpr int kTraces = 10;
  constexpr int kSamples = 2101;
  for (const std::uint64_t seed : {1, 2, 7}) {
    SCOPED_TRACE(seed);
    const std::vector<std::string> lines =
        generatedLines(kTraces, kSamples, seed, -5.0, 100.0, ListingModel::crust);
    ASSERT_EQ(lines.size(), listingLineCount(kTraces, kSamples));
    const std::vector<GeneratedTrace> traces = generatedTraces(lines, kTraces, kSamples);
    EXPECT_LE(traces.front().distance, 25.0);
    EXPECT_GE(traces.back().distance, 290.0);

    std::vector<double> firstP, firstS;
    for (const GeneratedTrace &trace : traces) {
      SCOPED_TRACE(trace.distance);
      firstP.push_back(firstArrival(trace, 2));
      EXPECT_NEAR(firstArrival(trace, 0), firstP.back(), 0.101);
      firstS.push_back(firstArrival(trace, 1));
      EXPECT_GT(firstS.back(), firstP.back() + 2.0);
    }
    for (int i = 1; i < kTraces; ++i) {
      SCOPED_TRACE(traces[i].distance);
      const double turn = std::fabs(traces[i].azimuth - traces[i - 1].azimuth);
      EXPECT_GE(std::min(turn, 360.0 - turn), 30.0);
      const double apparent =
          (traces[i].distance - traces[i - 1].distance) / (firstP[i] - firstP[i - 1]);
      EXPECT_GE(apparent, 5.0);
      EXPECT_LE(apparent, 9.0);
    }
    EXPECT_NEAR(fittedVelocity(traces, firstP, 0.0, 120.0), 6.3, 0.4);
    EXPECT_NEAR(fittedVelocity(traces, firstP, 160.0, 300.0), 8.0, 0.2);
    EXPECT_NEAR(fittedVelocity(traces, firstS, 50.0, 300.0), 3.5, 0.15);

    const auto peakOf = [](const GeneratedTrace &trace) {
      double largest = 0.0;
      for (const double value : trace.direct[2])
        largest = std::max(largest, std::fabs(value));
      return largest;
    };
    EXPECT_LT(peakOf(traces.back()), 0.2 * peakOf(traces.front()));
  }
}

TEST(ListingGenerator, RefusesSettingsOutsideTheListingLayout) {
  for (const SyntheticListing &listing : {
           settings(0, 10, 1, 0.0, 1.0),
           settings(1000, 10, 1, 0.0, 1.0),
           settings(1, 0, 1, 0.0, 1.0),
           settings(1, 16501, 1, 0.0, 1.0),
           settings(1, 10, 1, -100.0, 1.0),
           settings(1, 10, 1, 0.0, 1000.0),
           settings(1, 10, 1, 2.0, 1.0),
       }) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(writeSyntheticListing(file, listing))
        << listing.traceCount << " " << listing.samplesPerTrace << " " << listing.startTime;
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
  }
}

} // namespace
} // namespace zk
