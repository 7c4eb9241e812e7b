// Each batch kernel by each kernel set, on a trace's worth of realistic
// input: registered as BM_<Kernel>/<set>; a set this processor lacks is
// listed and skipped, saying so.
#include "bench/benchmark_input.h"

#include "format/usual_exponent_lines.h"
#include "kernels/dispatch.h"
#include "output/section/column_extremes.h"
#include "output/section/section_layout.h"
#include "processing/baseline_trend.h"
#include "processing/rotation.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr int kSampleLineFields = 7; // the time and six amplitudes
constexpr std::size_t kTraceLines = 2048;
constexpr std::size_t kTraceValues = 8190; // 1638 lines of five
constexpr std::int32_t kTraceRows = 8192;

// A whole trace's usual lines in one call, as the converter reads them from its block.
void readUsualLines(benchmark::State &state, const KernelSet &kernels) {
  const std::vector<std::string_view> &lines = variedSampleLines();
  const auto samples = std::make_unique<SampleMatrix>();
  const auto times = std::make_unique<WorkTrace>();
  std::size_t first = 0;
  for (auto _ : state) {
    const std::string_view text(
        lines[first].data(),
        static_cast<std::size_t>(lines[first + kTraceLines - 1].data() - lines[first].data()) +
            lines[first + kTraceLines - 1].size() + 1);
    std::size_t length = 0;
    if (kernels.readUsualLines(text, kTraceLines, &times->at(1), &samples->at(1, 1), length) !=
        kTraceLines) {
      state.SkipWithError("a sample line does not read");
      break;
    }
    benchmark::DoNotOptimize(samples.get());
    benchmark::ClobberMemory();
    first = first + 2 * kTraceLines <= lines.size() ? first + kTraceLines : 0;
  }
  reportTimePerField(state, static_cast<std::int64_t>(kTraceLines) * kSampleLineFields);
}

// A component's lines, as a trace file gets them.
void writeExponentLines(benchmark::State &state, const KernelSet &kernels) {
  const std::vector<float> &values = writtenComponentValues();
  std::vector<char> text(usualExponentLinesSize(kTraceValues));
  std::size_t first = 0;
  for (auto _ : state) {
    kernels.writeExponentLines({values.data() + first, kTraceValues}, text.data());
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
    first = first + 2 * kTraceValues > values.size() ? 0 : first + kTraceValues;
  }
  reportTimePerField(state, kTraceValues);
}

// A trace as read, restored outside the measured time (the kernel works in place).
struct ReadTrace {
  std::unique_ptr<SampleMatrix> read = std::make_unique<SampleMatrix>();
  std::unique_ptr<SampleMatrix> samples = std::make_unique<SampleMatrix>();
  std::unique_ptr<WorkTrace> work = std::make_unique<WorkTrace>();
  float azimuth = 0.0f;

  ReadTrace() {
    const GeneratedListing listing = generateListing(3, kTraceRows, kBenchmarkSeed);
    azimuth = loadTrace(listing.traces[1], *read, *work);
    *samples = *read;
  }
};

void combineAndRotate(benchmark::State &state, const KernelSet &kernels) {
  ReadTrace trace;
  const CosineSine rotation = azimuthCosineSine(trace.azimuth);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(trace.samples->values.data(), trace.read->values.data(),
                sizeof(float) * kSampleColumns * kTraceRows);
    state.ResumeTiming();
    kernels.combineAndRotate(*trace.samples, kTraceRows, rotation);
    benchmark::DoNotOptimize(trace.samples->values.data());
    benchmark::ClobberMemory();
  }
  reportTimePerField(state, kTraceRows);
}

// One component of a combined trace, its baseline trend removed from every row.
void prepareColumn(benchmark::State &state, const KernelSet &kernels) {
  ReadTrace trace;
  kernels.combineAndRotate(*trace.samples, kTraceRows, azimuthCosineSine(trace.azimuth));
  const int column = 1;
  const BaselineTrend trend = fitBaselineTrend(
      kBenchmarkBaselineCount, [&](std::int32_t i) { return trace.samples->at(i, column); });
  for (auto _ : state) {
    kernels.prepareColumn(*trace.samples, column, kTraceRows, kTraceRows, trend, *trace.work);
    benchmark::DoNotOptimize(trace.work->samples.data());
    benchmark::ClobberMemory();
  }
  reportTimePerField(state, kTraceRows);
}

// A trace's worth of components as the converter writes them decimated to
// the record section's columns, a different stretch each time.
void decimateToColumns(benchmark::State &state, const KernelSet &kernels) {
  const std::vector<float> &values = writtenComponentValues();
  std::vector<ColumnExtremes> columns(kSectionColumns);
  std::size_t first = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kernels.decimateToColumns({values.data() + first, kTraceRows}, columns));
    benchmark::ClobberMemory();
    first = first + 2 * kTraceRows > values.size() ? 0 : first + kTraceRows;
  }
  reportTimePerField(state, kTraceRows);
}

// Components of a trace's length decimated to a panel's columns, placed as
// the points of their paths with gains that cut the largest at the farthest
// panels, a different component each time. A field here is one column.
void placePathPoints(benchmark::State &state, const KernelSet &kernels) {
  const std::vector<float> &values = writtenComponentValues();
  constexpr std::size_t kComponents = 16;
  constexpr std::array<double, 4> kLargestPixels{40.0, 160.0, 640.0, 2560.0};
  std::vector<std::array<ColumnExtremes, kSectionColumns>> columns(kComponents);
  std::vector<PathMapping> mappings(kComponents);
  for (std::size_t c = 0; c < kComponents; ++c) {
    const std::size_t first = (values.size() - kTraceRows) * c / kComponents;
    portableKernels().decimateToColumns({values.data() + first, kTraceRows}, columns[c]);
    const float largest = largestMagnitude(columns[c]);
    mappings[c] = {0.0, kPathUnits * kPanelWidth / (kTraceRows - 1),
                   largest > 0.0f ? -kPathUnits * kLargestPixels[c % 4] / largest : 0.0,
                   kPathUnits * 320.0};
  }
  const auto points = std::make_unique<PathPoints>();
  std::size_t c = 0;
  for (auto _ : state) {
    kernels.placePathPoints(columns[c], mappings[c], *points);
    benchmark::DoNotOptimize(points->x.data());
    benchmark::ClobberMemory();
    c = (c + 1) % kComponents;
  }
  reportTimePerField(state, kSectionColumns);
}

using KernelBenchmark = void (*)(benchmark::State &, const KernelSet &);

// Every kernel's benchmark once per set, the sets best first.
int registerKernelBenchmarks() {
  const std::pair<const char *, KernelBenchmark> kernels[] = {
      {"BM_ReadUsualLines", readUsualLines},       {"BM_WriteExponentLines", writeExponentLines},
      {"BM_CombineAndRotate", combineAndRotate},   {"BM_PrepareColumn", prepareColumn},
      {"BM_DecimateToColumns", decimateToColumns}, {"BM_PlacePathPoints", placePathPoints},
  };
  for (const auto &[name, run] : kernels)
    for (const KernelSet &set : kernelSets())
      benchmark::RegisterBenchmark((std::string(name) + "/" + set.name).c_str(),
                                   [run, &set](benchmark::State &state) {
                                     if (!runsHere(set)) {
                                       state.SkipWithError("this processor lacks the set");
                                       return;
                                     }
                                     run(state, set);
                                   });
  return 0;
}

const int kRegistered = registerKernelBenchmarks();

} // namespace
} // namespace zk
