#include "tools/listing_generator.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstring>

namespace zk {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kMinDistance = 10.0; // km, the compressed model's receivers
constexpr double kMaxDistance = 900.0;
constexpr int kTraceHeaderWidth = 64;
constexpr int kSampleLineWidth = 75; // "(1x,f8.4,6(1x,e10.4))"

// splitmix64: a fixed sequence of 64-bit values for each seed.
struct Random {
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), from the top 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  // Approximately standard normal: the scaled sum of four uniforms.
  double normal() {
    const double sum = uniform() + uniform() + uniform() + uniform();
    return (sum - 2.0) * 1.7320508075688772;
  }
};

// e^x from basic arithmetic only, so that every platform gives the same bits:
// the argument is halved until small, summed as a Taylor series, then squared back.
double portableExp(double x) {
  if (x < -745.0)
    return 0.0;
  int halvings = 0;
  while (std::fabs(x) > 0.5) {
    x *= 0.5;
    ++halvings;
  }
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 18; ++k) {
    term *= x / k;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i)
    sum *= sum;
  return sum;
}

// sin x from basic arithmetic only: reduced to [-pi, pi], then a Taylor series.
double portableSin(double x) {
  const double r = x - kTwoPi * std::round(x / kTwoPi);
  double term = r;
  double sum = r;
  for (int k = 1; k <= 14; ++k) {
    term *= -r * r / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

// A damped sine that starts at its onset with a short smooth rise.
struct Wavelet {
  double onset = 0.0; // s
  double amplitude = 0.0;
  double frequency = 1.0; // Hz
  double decay = 1.0;     // s, e-folding time of the envelope
  double phase = 0.0;     // rad

  // The wavelet at time t; zero before the onset and once it has died away.
  double at(double t) const {
    constexpr double kRise = 0.05; // s
    const double tau = t - onset;
    if (amplitude == 0.0 || tau < 0.0 || tau > 40.0 * decay)
      return 0.0;
    const double envelope = (1.0 - portableExp(-tau / kRise)) * portableExp(-tau / decay);
    return amplitude * envelope * portableSin(kTwoPi * frequency * tau + phase);
  }
};

// How strongly P and S show on the radial, transverse and vertical component.
constexpr std::array<double, 3> kPGain = {0.55, 0.08, 1.0};
constexpr std::array<double, 3> kSGain = {0.6, 1.0, 0.35};
// In the layered crust P moves in the plane of source and receiver only.
constexpr std::array<double, 3> kCrustPGain = {0.55, 0.0, 1.0};

// One receiver: its place, its arrivals and the disturbances of its record.
struct TraceModel {
  double distance = 0.0; // km, one decimal
  double azimuth = 0.0;  // degrees, two decimals, [0, 360)
  std::array<double, 3> pGain = kPGain;
  std::array<double, 3> sGain = kSGain;
  Wavelet p;
  Wavelet pn;               // the head wave, none in the compressed model
  Wavelet sv;               // S on the radial and vertical component
  Wavelet sh;               // S on the transverse component
  double secondGain = 0.0;  // columns 4–6 against columns 1–3
  double secondDelay = 0.0; // s
  double noiseLevel = 0.0;
  std::array<double, 6> driftOffset{};
  std::array<double, 6> driftSlope{}; // per second
};

// The record's noise level, and an offset and slow drift of each column in
// proportion to it, columns 4–6 at 0.3 of columns 1–3.
void drawDrift(Random &random, TraceModel &trace, double noiseLevel, double window) {
  trace.noiseLevel = noiseLevel;
  const double span = window > 0.0 ? window : 1.0;
  for (int column = 0; column < 6; ++column) {
    const double scale = trace.noiseLevel * (column < 3 ? 1.0 : 0.3);
    trace.driftOffset[column] = scale * random.uniform(-5.0, 5.0);
    trace.driftSlope[column] = scale * random.uniform(-20.0, 20.0) / span;
  }
}

// Trace `index` (from 0) of `count`: distances rise over 10–900 km, each drawn
// within its own slot so that they increase even after rounding to 0.1 km.
double traceDistance(Random &random, int index, int count) {
  const double slot = (index + 0.1 + 0.8 * random.uniform()) / count;
  return std::round((kMinDistance + (kMaxDistance - kMinDistance) * slot) * 10.0) / 10.0;
}

// Draws one receiver. The travel times are compressed into the time window:
// the P onset moves from 6 % to 40 % of it over the distance range, and the
// S–P time grows from 5 % to 30 %; amplitudes fall with geometric spreading
// and attenuation, from about 1e2 near the source to about 1e-1 far away.
TraceModel drawCompressedTrace(Random &random, int index, const SyntheticListing &listing) {
  TraceModel trace;
  trace.distance = traceDistance(random, index, listing.traceCount);
  trace.azimuth = std::floor(random.uniform() * 36000.0) / 100.0;
  const double window = listing.endTime - listing.startTime;
  const double reach = (trace.distance - kMinDistance) / (kMaxDistance - kMinDistance);
  const double spreading = (kMinDistance / trace.distance) * portableExp(-trace.distance / 600.0);

  trace.p.onset = listing.startTime + window * (0.06 + 0.34 * reach);
  trace.p.amplitude = 40.0 * spreading * random.uniform(0.8, 1.2);
  trace.p.frequency = random.uniform(3.0, 5.0);
  trace.p.decay = random.uniform(0.3, 0.6);
  trace.p.phase = random.uniform(0.0, kTwoPi);

  trace.sv.onset = trace.p.onset + window * (0.05 + 0.25 * reach);
  trace.sv.amplitude = 2.0 * trace.p.amplitude * random.uniform(0.8, 1.2);
  trace.sv.frequency = random.uniform(1.5, 2.5);
  trace.sv.decay = random.uniform(0.6, 1.2);
  trace.sv.phase = random.uniform(0.0, kTwoPi);
  trace.sh = trace.sv;
  trace.sh.phase = trace.sv.phase + 0.5 * kPi;

  trace.secondGain = random.uniform(0.1, 0.35) * (random.uniform() < 0.5 ? -1.0 : 1.0);
  trace.secondDelay = window * random.uniform(0.01, 0.03);
  drawDrift(random, trace, 2e-3 * trace.p.amplitude, window);
  return trace;
}

// The crust model's layers, in km and km/s.
constexpr double kCrustThickness = 32.0;
constexpr double kSourceDepth = 10.0;
constexpr double kCrustP = 6.1;
constexpr double kMantleP = 8.0;
constexpr double kCrustS = 3.5;
constexpr double kCrustMinDistance = 20.0;
constexpr double kCrustMaxDistance = 300.0;

// A phase that starts a sine near its full height, up or down.
double drawSharpPhase(Random &random) {
  return random.uniform(0.3 * kPi, 0.7 * kPi) + (random.uniform() < 0.5 ? kPi : 0.0);
}

// A wavelet whose first swing is near its full height: the sharp onset of a
// synthetic arrival, from which its travel time can be read.
Wavelet drawOnset(Random &random, double onset, double amplitude, double lowFrequency,
                  double highFrequency, double lowDecay, double highDecay) {
  Wavelet wavelet;
  wavelet.onset = onset;
  wavelet.amplitude = amplitude * random.uniform(0.8, 1.2);
  wavelet.frequency = random.uniform(lowFrequency, highFrequency);
  wavelet.decay = random.uniform(lowDecay, highDecay);
  wavelet.phase = drawSharpPhase(random);
  return wavelet;
}

// Draws one receiver of the crust model. The receivers stand over 20–300 km
// in even steps, each moved on by up to a tenth of a step; the azimuth steps
// on by the golden angle, so that no two neighbours share a direction. P and
// S go from the source straight to the receiver; beyond the critical
// distance the P head wave runs along the top of the mantle and, faster,
// overtakes the direct P at the crossover distance. The direct waves spread
// over the hypocentral distance and are damped over 400 km; the head wave,
// weaker, grows in over 30 km past the critical distance and is damped less;
// the waves lose their higher frequencies with distance.
TraceModel drawCrustTrace(Random &random, int index, const SyntheticListing &listing) {
  TraceModel trace;
  trace.pGain = kCrustPGain;
  const double span = kCrustMaxDistance - kCrustMinDistance;
  const double step = span / (listing.traceCount - 0.9);
  const double place = kCrustMinDistance + step * (index + 0.1 * random.uniform());
  trace.distance = std::round(place * 10.0) / 10.0;
  const double turn = std::fmod(137.5 * index + random.uniform(0.0, 10.0), 360.0);
  trace.azimuth = std::floor(turn * 100.0) / 100.0;

  const double x = trace.distance;
  const double hypocentral = std::sqrt(x * x + kSourceDepth * kSourceDepth);
  const double lowering = 1.0 - 0.3 * (x - kCrustMinDistance) / span;
  const double spreading = (kCrustMinDistance / hypocentral) * portableExp(-hypocentral / 400.0);
  trace.p = drawOnset(random, hypocentral / kCrustP, 40.0 * spreading, 2.5 * lowering,
                      3.5 * lowering, 0.6, 1.0);

  // The head wave leaves the crust at the critical angle, sin i = kCrustP / kMantleP.
  const double sine = kCrustP / kMantleP;
  const double cosine = std::sqrt(1.0 - sine * sine);
  const double legs = 2.0 * kCrustThickness - kSourceDepth; // down and up through the crust
  const double criticalDistance = legs * sine / cosine;
  const double headOnset = x / kMantleP + legs * cosine / kCrustP;
  const double growth = std::min(1.0, (x - criticalDistance) / 30.0);
  trace.pn = drawOnset(random, headOnset,
                       12.0 * (kCrustMinDistance / x) * portableExp(-x / 800.0) * growth, 1.5, 2.5,
                       0.4, 0.7);
  if (x <= criticalDistance)
    trace.pn.amplitude = 0.0;

  trace.sv = drawOnset(random, hypocentral / kCrustS, 2.0 * trace.p.amplitude, 1.0 * lowering,
                       1.6 * lowering, 1.2, 2.0);
  trace.sh = trace.sv;
  trace.sh.phase = drawSharpPhase(random);

  // Columns 4–6: a weaker echo of the same waves, reversed, as from the free
  // surface above the source.
  trace.secondGain = -random.uniform(0.15, 0.25);
  trace.secondDelay = random.uniform(2.0, 3.0);
  drawDrift(random, trace, 1e-3 * trace.p.amplitude, listing.endTime - listing.startTime);
  return trace;
}

TraceModel drawTrace(Random &random, int index, const SyntheticListing &listing) {
  return listing.model == ListingModel::crust ? drawCrustTrace(random, index, listing)
                                              : drawCompressedTrace(random, index, listing);
}

// The radial (0), transverse (1) or vertical (2) signal of the direct part.
double directSignal(const TraceModel &trace, int component, double t) {
  const Wavelet &s = component == 1 ? trace.sh : trace.sv;
  return trace.pGain[component] * (trace.p.at(t) + trace.pn.at(t)) +
         trace.sGain[component] * s.at(t);
}

// The six amplitude columns of the sample at time t, with noise and drift.
std::array<double, 6> sampleColumns(const TraceModel &trace, Random &random, double t,
                                    double elapsed) {
  std::array<double, 6> columns{};
  for (int column = 0; column < 6; ++column) {
    const int component = column % 3;
    const bool second = column >= 3;
    const double signal =
        second ? trace.secondGain * directSignal(trace, component, t - trace.secondDelay)
               : directSignal(trace, component, t);
    const double noise = trace.noiseLevel * (second ? 0.3 : 1.0) * random.normal();
    columns[column] =
        signal + noise + trace.driftOffset[column] + trace.driftSlope[column] * elapsed;
  }
  return columns;
}

// Lines 1 and 2: the title naming the model and the seed, then the parameter
// line in the layout "(4x,i5,4x,i3,6x,f10.4,7x,f10.4)" followed by 36
// characters of model text.
void writeHeaderLines(std::FILE *file, const SyntheticListing &listing, const char *model,
                      const char *modelText) {
  std::fprintf(file,
               "ZOTREMA synthetic seismograms  model %s  seed %" PRIu64
               "\n np=%5d nt=%3d tmin=%10.4f  tmax=%10.4f%-36s\n",
               model, listing.seed, listing.samplesPerTrace, listing.traceCount, listing.startTime,
               listing.endTime, modelText);
}

// The compressed model's header names a model drawn at random; the crust
// model's its layers: the crust's thickness, its P velocity over the
// mantle's, its S velocity, and the source depth.
void writeListingHeader(std::FILE *file, Random &random, const SyntheticListing &listing) {
  if (listing.model == ListingModel::crust) {
    writeHeaderLines(file, listing, "crust", " crust 32 km vp 6.1/8.0 vs 3.5 z=10");
    return;
  }
  constexpr std::array<const char *, 6> kModels = {"fennos", "baltic", "iasp91c",
                                                   "ak135c", "alpine", "crust1"};
  const char *model = kModels[random.next() % kModels.size()];
  const double depth = std::round(random.uniform(5.0, 25.0) * 10.0) / 10.0;
  const int quality = 100 * static_cast<int>(3 + random.next() % 8);

  char modelText[37];
  std::snprintf(modelText, sizeof modelText, " model %-8s depth %4.1f km Q %4d", model, depth,
                quality);
  writeHeaderLines(file, listing, model, modelText);
}

// The trace header in the layout "(4x,f10.4,5x,f6.2)", labelled and blank-padded.
void writeTraceHeader(std::FILE *file, const TraceModel &trace, int number, int count) {
  char text[128];
  std::snprintf(text, sizeof text, "  r=%10.1f  az=%6.2f  km, deg  trace %3d of %3d",
                trace.distance, trace.azimuth, number, count);
  std::fprintf(file, "%-*s\n", kTraceHeaderWidth, text);
}

// One sample line per sample, in the layout "(1x,f8.4,6(1x,e10.4))".
void writeSampleLines(std::FILE *file, const TraceModel &trace, Random &random,
                      const SyntheticListing &listing) {
  const int count = listing.samplesPerTrace;
  const double interval = count > 1 ? (listing.endTime - listing.startTime) / (count - 1) : 0.0;
  char line[kSampleLineWidth + 2];
  for (int j = 0; j < count; ++j) {
    const double elapsed = interval * j;
    const double t = listing.startTime + elapsed;
    std::snprintf(line, sizeof line, " %8.4f", t);
    const std::array<double, 6> columns = sampleColumns(trace, random, t, elapsed);
    for (int column = 0; column < 6; ++column) {
      char *field = line + 9 + 11 * column;
      field[0] = ' ';
      writeAmplitudeField(columns[column], field + 1);
    }
    line[kSampleLineWidth] = '\n';
    std::fwrite(line, 1, kSampleLineWidth + 1, file);
  }
}

} // namespace

void writeAmplitudeField(double value, char *field) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3E", value); // "-d.dddE+xx": 4 significant digits
  const bool negative = text[0] == '-';
  const char *digits = text + (negative ? 1 : 0);
  int exponent = 0;
  for (const char *c = digits + 7; *c != '\0'; ++c)
    exponent = 10 * exponent + (*c - '0');
  exponent = (digits[6] == '-' ? -exponent : exponent) + 1; // d.ddd becomes 0.dddd
  if (digits[0] == '0' || exponent < -99) {
    std::memcpy(field, "0.0000E+00", 10);
    return;
  }
  if (exponent > 99) {
    std::memset(field, '*', 10);
    return;
  }
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const char shaped[10] = {negative ? '-' : '0',
                           '.',
                           digits[0],
                           digits[2],
                           digits[3],
                           digits[4],
                           'E',
                           exponent < 0 ? '-' : '+',
                           static_cast<char>('0' + magnitude / 10),
                           static_cast<char>('0' + magnitude % 10)};
  std::memcpy(field, shaped, 10);
}

bool syntheticListingInRange(const SyntheticListing &listing) {
  return listing.traceCount >= 1 && listing.traceCount <= kMaxTraces &&
         listing.samplesPerTrace >= 1 && listing.samplesPerTrace <= kMaxSamples &&
         listing.startTime >= -99.0 && listing.endTime <= 999.0 &&
         listing.startTime <= listing.endTime;
}

bool writeSyntheticListing(std::FILE *file, const SyntheticListing &listing) {
  if (!syntheticListingInRange(listing))
    return false;
  Random random{listing.seed};
  writeListingHeader(file, random, listing);
  for (int index = 0; index < listing.traceCount; ++index) {
    const TraceModel trace = drawTrace(random, index, listing);
    writeTraceHeader(file, trace, index + 1, listing.traceCount);
    writeSampleLines(file, trace, random, listing);
  }
  return std::ferror(file) == 0;
}

} // namespace zk
