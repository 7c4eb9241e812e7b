/*
 * Builds the benchmarks' input by writing a synthetic listing to a temporary file, reading it back
 * into memory and cutting it into lines grouped by trace. generateListing does this, and loadTrace
 * then parses one trace into the matrices the kernels work on. Two accessors build their data on
 * first use and keep it for the rest of the run, so later calls cost no generation. Any failure
 * goes through stop, so callers have no error result to check.
 */
#include "bench/benchmark_input.h"

#include "format/record_reader.h"
#include "kernels/dispatch.h"
#include "listing/listing_reader.h"
#include "processing/component.h"
#include "processing/rotation.h"
#include "tools/listing_generator.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace zk {
namespace {

[[noreturn]] void stop(const std::string &message) {
  std::fprintf(stderr, "zk_benchmarks: %s\n", message.c_str());
  std::exit(1);
}

std::vector<char> listingText(const SyntheticListing &settings) {
  std::FILE *file = std::tmpfile();
  if (file == nullptr)
    stop("cannot create a temporary file for the listing");
  if (!writeSyntheticListing(file, settings) || std::fflush(file) != 0)
    stop("generating the listing failed");
  // The stream stands at its end after writing, so its position is the size; a failed call gives
  // -1, which becomes an empty buffer here and is caught by the check after reading.
  const long size = std::ftell(file);
  std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) : 0);
  // A stream must be repositioned between writing and reading, and the read has to start at the
  // first byte.
  std::rewind(file);
  const std::size_t read = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (size <= 0 || read != text.size())
    stop("reading back the generated listing failed");
  return text;
}

// Splits the text at its line ends.
std::vector<std::string_view> linesOf(const std::vector<char> &text) {
  // The views point into the caller's text, which must outlive them. A final line end adds no
  // empty line: "a\nb\n" gives two views, and so does "a\nb".
  std::vector<std::string_view> lines;
  const std::string_view rest(text.data(), text.size());
  std::size_t begin = 0;
  while (begin < rest.size()) {
    std::size_t end = rest.find('\n', begin);
    if (end == std::string_view::npos)
      end = rest.size();
    lines.push_back(rest.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

} // namespace

const std::vector<std::string_view> &variedSampleLines() {
  // Static because the returned views point into its text, and declared first because the lines
  // are built from it. The 2048 samples per trace match the block length of the usual-lines kernel
  // benchmark, whose blocks would otherwise run across a trace header.
  static const GeneratedListing listing = generateListing(8, 2048, kBenchmarkSeed);
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> all;
    for (const GeneratedTrace &trace : listing.traces)
      all.insert(all.end(), trace.sampleLines.begin(), trace.sampleLines.end());
    return all;
  }();
  return lines;
}

const std::vector<float> &writtenComponentValues() {
  static const std::vector<float> values = [] {
    // A local listing is enough, since only computed floats leave this function: 4 traces of 2048
    // rows and 3 components give 24576 values.
    const GeneratedListing listing = generateListing(4, 2048, kBenchmarkSeed);
    const auto samples = std::make_unique<SampleMatrix>();
    const auto work = std::make_unique<WorkTrace>();
    std::vector<float> all;
    for (const GeneratedTrace &trace : listing.traces) {
      const float azimuth = loadTrace(trace, *samples, *work);
      const auto rows = static_cast<std::int32_t>(trace.sampleLines.size());
      const KernelSet &kernels = activeKernels();
      // Works in place and must come before the loop, which takes its components from the combined
      // columns.
      kernels.combineAndRotate(*samples, rows, azimuthCosineSine(azimuth));
      for (int column = 1; column <= 3; ++column) {
        prepareComponent(kernels, *samples, column, rows, rows, kBenchmarkBaselineCount, *work);
        // Copied out at once, because the next component reuses the same work trace.
        all.insert(all.end(), work->samples.begin(), work->samples.begin() + rows);
      }
    }
    return all;
  }();
  return values;
}

GeneratedListing generateListing(int traceCount, int samplesPerTrace, std::uint64_t seed) {
  SyntheticListing settings;
  settings.traceCount = traceCount;
  settings.samplesPerTrace = samplesPerTrace;
  settings.seed = seed;
  settings.startTime = 0.0;
  // The last sample lies one interval less than the count after the first: 2048 samples end at
  // 20.47.
  settings.endTime = kBenchmarkSamplingInterval * (samplesPerTrace - 1);

  GeneratedListing listing;
  listing.text = listingText(settings);
  const std::vector<std::string_view> lines = linesOf(listing.text);
  // One header line precedes each trace's samples, and two lines precede the first trace. Eight
  // traces of 2048 samples make 2 + 8 × 2049 = 16394 lines.
  const std::size_t linesPerTrace = 1 + static_cast<std::size_t>(samplesPerTrace);
  const std::size_t expectedLines = 2 + linesPerTrace * static_cast<std::size_t>(traceCount);
  if (lines.size() != expectedLines)
    stop("the generated listing has " + std::to_string(lines.size()) + " lines, not the " +
         std::to_string(expectedLines) + " expected");
  // With 2048 samples, the first header is at index 2, its samples at 3 to 2050, and the next
  // header at 2051. The count check above keeps these ranges inside the lines.
  for (std::size_t first = 2; first < lines.size(); first += linesPerTrace) {
    GeneratedTrace trace;
    trace.headerLine = lines[first];
    trace.sampleLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(first + 1),
                             lines.begin() + static_cast<std::ptrdiff_t>(first + linesPerTrace));
    listing.traces.push_back(std::move(trace));
  }
  return listing;
}

float loadTrace(const GeneratedTrace &trace, SampleMatrix &samples, WorkTrace &times) {
  const ListingLayouts &layouts = kListingLayouts;
  float distance = 0.0f;
  float azimuth = 0.0f;
  // The distance is read only because the header layout has it before the azimuth; it is then
  // dropped.
  const ReadTarget header[] = {&distance, &azimuth};
  if (!readRecord(layouts.traceHeader, trace.headerLine, header).ok())
    stop("a generated trace header line does not read");
  // Checked before the loop, which stores by row number without a further check of its own.
  if (trace.sampleLines.size() > static_cast<std::size_t>(kMaxSamples))
    stop("a generated trace holds more samples than the working storage");
  std::int32_t j = 0;
  for (const std::string_view line : trace.sampleLines) {
    // Rows count from 1, so the increment comes before the targets are formed.
    ++j;
    const ReadTarget values[] = {&times.at(j),      &samples.at(j, 1), &samples.at(j, 2),
                                 &samples.at(j, 3), &samples.at(j, 4), &samples.at(j, 5),
                                 &samples.at(j, 6)};
    if (!readRecord(layouts.sampleLine, line, values).ok())
      stop("generated sample line " + std::to_string(j) + " does not read");
  }
  return azimuth;
}

void reportTimePerField(benchmark::State &state, std::int64_t fieldsPerIteration) {
  const auto fields = static_cast<std::int64_t>(state.iterations()) * fieldsPerIteration;
  // The rate flag divides the fields by the elapsed time and the invert flag takes the reciprocal:
  // 7000 fields in 70 µs show as 10 ns. Call this after the measuring loop, when the iteration
  // count is complete.
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(fields), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(fields);
}

} // namespace zk
