// The two record-formatting hot paths of a conversion: reading one sample line
// of the listing into its seven values, and writing one data line of five
// values into a trace file, each as the converter does it.
#include "bench/benchmark_input.h"

#include "format/record_reader.h"
#include "format/text_sink.h"
#include "format/usual_exponent_lines.h"
#include "format/usual_sample_line.h"
#include "listing/listing_reader.h"
#include "output/trace_file.h"
#include "processing/component.h"
#include "processing/rotation.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zk {
namespace {

constexpr int kSampleLineFields = 7; // the time and six amplitudes
constexpr int kDataLineFields = 5;   // "(5e10.4)"
constexpr std::int32_t kBaselineCount = 100;

// Sample lines of traces spread over the whole distance range, so that quiet
// stretches before the arrivals, strong arrivals and their coda all occur:
// both signs, and exponents from E+02 down to E-08, most of E-04 to E+00.
const std::vector<std::string_view> &variedSampleLines() {
  static const GeneratedListing listing = generateListing(8, 2048, kBenchmarkSeed);
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> all;
    for (const GeneratedTrace &trace : listing.traces)
      all.insert(all.end(), trace.sampleLines.begin(), trace.sampleLines.end());
    return all;
  }();
  return lines;
}

// Values as the converter writes them: the components of traces of that
// listing, combined, rotated and with the baseline trend removed, so they
// carry all the binary digits of computed floats.
const std::vector<float> &writtenComponentValues() {
  static const std::vector<float> values = [] {
    const GeneratedListing listing = generateListing(4, 2048, kBenchmarkSeed);
    const auto samples = std::make_unique<SampleMatrix>();
    const auto work = std::make_unique<WorkTrace>();
    std::vector<float> all;
    for (const GeneratedTrace &trace : listing.traces) {
      const float azimuth = loadTrace(trace, *samples, *work);
      const auto rows = static_cast<std::int32_t>(trace.sampleLines.size());
      combineAndRotate(*samples, rows, azimuthCosineSine(azimuth));
      for (int column = 1; column <= 3; ++column) {
        prepareComponent(*samples, column, rows, rows, kBaselineCount, *work);
        all.insert(all.end(), work->samples.begin(), work->samples.begin() + rows);
      }
    }
    return all;
  }();
  return values;
}

// Reads the varied lines in turn by `read` (time, amplitudes), which must take each.
template <typename Read> void readVariedLines(benchmark::State &state, Read read) {
  const std::vector<std::string_view> &lines = variedSampleLines();
  float time = 0.0f;
  std::array<float, kSampleColumns> amplitudes{};
  std::size_t next = 0;
  for (auto _ : state) {
    if (!read(lines[next], time, amplitudes.data())) {
      state.SkipWithError("a sample line does not read");
      break;
    }
    benchmark::DoNotOptimize(time);
    benchmark::DoNotOptimize(amplitudes.data());
    benchmark::ClobberMemory();
    next = next + 1 == lines.size() ? 0 : next + 1;
  }
  reportTimePerField(state, kSampleLineFields);
}

void BM_ReadSampleLine(benchmark::State &state) {
  readVariedLines(state, [](std::string_view line, float &time, float *amplitudes) {
    return readSampleLine(line, time, amplitudes).ok();
  });
}
BENCHMARK(BM_ReadSampleLine);

// The same lines by each path of the fast path this processor offers:
// 0 portable, 1 AVX-512, 2 AVX2.
void BM_ReadUsualSampleLineBy(benchmark::State &state) {
  const auto path = static_cast<SampleLinePath>(state.range(0));
  if (!sampleLinePathAvailable(path)) {
    state.SkipWithError("this processor lacks the path");
    return;
  }
  readVariedLines(state, [path](std::string_view line, float &time, float *amplitudes) {
    return readUsualSampleLineBy(path, line, time, amplitudes);
  });
}
BENCHMARK(BM_ReadUsualSampleLineBy)->DenseRange(0, 2);

// The same traces' lines as the converter reads them from its block: a
// whole trace's usual lines in one call, by each path this processor offers.
void BM_ReadUsualSampleLinesOfBy(benchmark::State &state) {
  const auto path = static_cast<SampleLinePath>(state.range(0));
  if (!sampleLinePathAvailable(path)) {
    state.SkipWithError("this processor lacks the path");
    return;
  }
  const std::vector<std::string_view> &lines = variedSampleLines();
  constexpr std::size_t kTraceLines = 2048; // the lines of one trace, contiguous in the listing
  const auto samples = std::make_unique<SampleMatrix>();
  const auto times = std::make_unique<WorkTrace>();
  std::size_t first = 0;
  for (auto _ : state) {
    const std::string_view text(
        lines[first].data(),
        static_cast<std::size_t>(lines[first + kTraceLines - 1].data() - lines[first].data()) +
            lines[first + kTraceLines - 1].size() + 1);
    std::size_t length = 0;
    if (readUsualSampleLinesOfBy(path, text, kTraceLines, &times->at(1), &samples->at(1, 1),
                                 length) != kTraceLines) {
      state.SkipWithError("a sample line does not read");
      break;
    }
    benchmark::DoNotOptimize(samples.get());
    benchmark::ClobberMemory();
    first = first + 2 * kTraceLines <= lines.size() ? first + kTraceLines : 0;
  }
  reportTimePerField(state, static_cast<std::int64_t>(kTraceLines) * kSampleLineFields);
}
BENCHMARK(BM_ReadUsualSampleLinesOfBy)->DenseRange(0, 2);

// The same lines through the general record reader, the path of every line
// not in the producer's exact shape: its fields go to the short-field
// conversion one by one.
void BM_ReadSampleLineByLayout(benchmark::State &state) {
  const std::vector<std::string_view> &lines = variedSampleLines();
  const ListingLayouts &layouts = kListingLayouts;
  float values[kSampleLineFields];
  const ReadTarget targets[] = {&values[0], &values[1], &values[2], &values[3],
                                &values[4], &values[5], &values[6]};
  std::size_t next = 0;
  for (auto _ : state) {
    if (!readRecord(layouts.sampleLine, lines[next], targets).ok()) {
      state.SkipWithError("a sample line does not read");
      break;
    }
    benchmark::DoNotOptimize(values);
    benchmark::ClobberMemory();
    next = next + 1 == lines.size() ? 0 : next + 1;
  }
  reportTimePerField(state, kSampleLineFields);
}
BENCHMARK(BM_ReadSampleLineByLayout);

void BM_WriteDataLine(benchmark::State &state) {
  const std::vector<float> &values = writtenComponentValues();
  const std::size_t lineCount = values.size() / kDataLineFields;
  // The converter collects each finished line in its file buffer; so does
  // this, starting the buffer afresh for every line (nothing is flushed).
  std::array<char, 2 * kDataLineFields * 10> buffer{};
  TextSink file{-1, buffer};
  std::size_t next = 0;
  for (auto _ : state) {
    file.used = 0;
    writeSampleLines({values.data() + next * kDataLineFields, kDataLineFields}, file);
    benchmark::DoNotOptimize(buffer.data());
    if (file.used != kDataLineFields * 10 + 1) {
      state.SkipWithError("a data line was not written as 50 characters");
      break;
    }
    next = next + 1 == lineCount ? 0 : next + 1;
  }
  reportTimePerField(state, kDataLineFields);
}
BENCHMARK(BM_WriteDataLine);

// A whole component's sample lines at once, as a trace file gets them: the
// fields of one line after another without a call between the lines.
void BM_WriteTraceSamples(benchmark::State &state) {
  constexpr std::size_t kTraceValues = 8190; // 1638 lines of five
  const std::vector<float> &values = writtenComponentValues();
  std::vector<char> buffer(kTraceValues * 11);
  TextSink file{-1, buffer};
  std::size_t first = 0;
  for (auto _ : state) {
    file.used = 0;
    writeSampleLines({values.data() + first, kTraceValues}, file);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
    first = first + 2 * kTraceValues > values.size() ? 0 : first + kTraceValues;
  }
  reportTimePerField(state, kTraceValues);
}
BENCHMARK(BM_WriteTraceSamples);

// The lines of the same values by each path this processor offers:
// 0 field by field, 1 SSE2, 2 AVX-512, 3 AVX2.
void BM_WriteUsualExponentLinesBy(benchmark::State &state) {
  const auto path = static_cast<ExponentLinesPath>(state.range(0));
  if (!exponentLinesPathAvailable(path)) {
    state.SkipWithError("this processor lacks the path");
    return;
  }
  constexpr std::size_t kTraceValues = 8190;
  const std::vector<float> &values = writtenComponentValues();
  std::vector<char> text(usualExponentLinesSize(kTraceValues));
  std::size_t first = 0;
  for (auto _ : state) {
    writeUsualExponentLinesBy(path, {values.data() + first, kTraceValues}, text.data());
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
    first = first + 2 * kTraceValues > values.size() ? 0 : first + kTraceValues;
  }
  reportTimePerField(state, kTraceValues);
}
BENCHMARK(BM_WriteUsualExponentLinesBy)->DenseRange(0, 3);

} // namespace
} // namespace zk
