// Synthetic seismogram listings in the zotrema.sig layout, for tests, the
// shipped example and benchmarks. The content is a function of the settings
// alone: the same seed gives the same bytes on every platform, since the
// generator uses its own random numbers and its own exp and sine.
#pragma once

#include "processing/sample_storage.h"

#include <cstdint>
#include <cstdio>

namespace zk {

// Where the receivers stand and when their waves arrive.
enum class ListingModel {
  // Receivers over 10–900 km whose P and S travel times are compressed into
  // the time window, so that every window shows both: for tests and benchmarks.
  compressed,
  // A 32 km crust (P 6.1 km/s, S 3.5 km/s) over a mantle (P 8.0 km/s), the
  // source 10 km deep and at time 0, receivers over 20–300 km at spread
  // azimuths: the crustal P and S, and the P head wave along the mantle's top
  // beyond its critical distance, at their true travel times. For the example.
  crust,
};

// What one synthetic listing holds. Times are seconds; the first sample lies
// at startTime, the last at endTime, evenly spaced.
struct SyntheticListing {
  int traceCount = 1;      // 1 … kMaxTraces
  int samplesPerTrace = 2; // 1 … kMaxSamples
  std::uint64_t seed = 1;
  double startTime = 0.0; // at least -99, so that every time fits its 8 columns
  double endTime = 0.01;  // at most 999, and not before startTime
  ListingModel model = ListingModel::compressed;
};

// Whether the counts and times fit the listing's layout and storage.
bool syntheticListingInRange(const SyntheticListing &listing);

// Writes the whole listing: title, parameter line, then per trace its header
// line and one line per sample. False, with nothing written, when a setting
// is out of range; false as well when a write failed.
bool writeSyntheticListing(std::FILE *file, const SyntheticListing &listing);

// The 10 columns of an e10.4 amplitude field: "0.1234E+02", "-.1234E+02",
// "0.0000E+00", rounded to 4 significant digits; magnitudes below 1e-100 are
// written as zero, those that round to 1e99 or more as 10 asterisks. `value`
// is finite. No terminating NUL is written.
void writeAmplitudeField(double value, char *field);

} // namespace zk
