// Realistic input for the micro-benchmarks: a synthetic listing generated in
// memory, its lines found once, and the steps by which the converter turns
// one trace into the components it writes. Everything here goes through the
// public functions of the listing reader, the processing and the listing
// generator, so the benchmarks keep measuring the same work while the
// formatting behind those functions changes.
#pragma once

#include "processing/sample_storage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace zk {

inline constexpr std::uint64_t kBenchmarkSeed = 1;
inline constexpr double kBenchmarkSamplingInterval = 0.01; // s, as zk_generate_listing writes
inline constexpr std::int32_t kBenchmarkBaselineCount = 100;

struct GeneratedTrace {
  std::string_view headerLine;
  std::vector<std::string_view> sampleLines;
};

// The listing's text and views of its lines into it; the views stay valid
// when the listing is moved.
struct GeneratedListing {
  std::vector<char> text;
  std::vector<GeneratedTrace> traces;
};

// A listing of traceCount × samplesPerTrace samples from the deterministic
// generator, sampled every 0.01 s from time 0. Ends the program with a
// message when the listing cannot be generated.
GeneratedListing generateListing(int traceCount, int samplesPerTrace, std::uint64_t seed);

// The trace's sample lines read by the listing's layouts: times into `times`,
// amplitudes into rows 1 … of `samples`. Returns the azimuth of its header
// line. Ends the program with a message when a line does not read.
float loadTrace(const GeneratedTrace &trace, SampleMatrix &samples, WorkTrace &times);

// Sample lines of traces spread over the whole distance range, so that quiet
// stretches before the arrivals, strong arrivals and their coda all occur:
// both signs, and exponents from E+02 down to E-08, most of E-04 to E+00.
// Each trace's lines lie one after another in the listing's text.
const std::vector<std::string_view> &variedSampleLines();

// Values as the converter writes them: the components of traces of that
// listing, combined, rotated and with the baseline trend removed, so they
// carry all the binary digits of computed floats.
const std::vector<float> &writtenComponentValues();

// Adds the counter "per_field": the benchmark's time divided by the number of
// fields it handled, shown in seconds (ns) per field; items_per_second counts
// the same fields.
void reportTimePerField(benchmark::State &state, std::int64_t fieldsPerIteration);

} // namespace zk
