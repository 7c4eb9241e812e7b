// The two record-formatting hot paths of a conversion: reading one sample line
// of the listing into its seven values, and writing one data line of five
// values into a trace file, each as the converter does it.
#include "bench/benchmark_input.h"

#include "format/record_reader.h"
#include "format/text_sink.h"
#include "listing/listing_reader.h"
#include "output/trace_file.h"

#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace zk {
namespace {

constexpr int kSampleLineFields = 7; // the time and six amplitudes
constexpr int kDataLineFields = 5;   // "(5e10.4)"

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

} // namespace
} // namespace zk
