// One whole trace of 8192 samples through the processing between reading and
// writing: the column triples combined and the horizontal pair rotated, then
// each of the three components copied out and its baseline trend removed, by
// the kernels the converter takes (ZK_VECTOR_PATH chooses another set).
#include "bench/benchmark_input.h"

#include "kernels/dispatch.h"
#include "processing/component.h"
#include "processing/rotation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace zk {
namespace {

constexpr std::int32_t kTraceSamples = 8192;
constexpr int kComponentCount = 3;

void BM_ProcessTrace(benchmark::State &state) {
  // The middle one of three traces: a mid-range distance and azimuth.
  const GeneratedListing listing = generateListing(3, kTraceSamples, kBenchmarkSeed);
  const auto read = std::make_unique<SampleMatrix>();
  const auto samples = std::make_unique<SampleMatrix>();
  const auto work = std::make_unique<WorkTrace>();
  const CosineSine rotation = azimuthCosineSine(loadTrace(listing.traces[1], *read, *work));
  const std::size_t readBytes = sizeof(float) * kSampleColumns * kTraceSamples;
  const KernelSet &kernels = activeKernels();

  for (auto _ : state) {
    // Combination works in place: every pass starts again from the samples as
    // read, restored outside the measured time.
    std::memcpy(samples->values.data(), read->values.data(), readBytes);
    const auto start = std::chrono::steady_clock::now();
    kernels.combineAndRotate(*samples, kTraceSamples, rotation);
    for (int column = 1; column <= kComponentCount; ++column) {
      prepareComponent(kernels, *samples, column, kTraceSamples, kTraceSamples,
                       kBenchmarkBaselineCount, *work);
      benchmark::DoNotOptimize(work->samples.data());
      benchmark::ClobberMemory();
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  // A field here is one sample of one component: what becomes one e10.4 field.
  reportTimePerField(state, std::int64_t{kComponentCount} * kTraceSamples);
}
BENCHMARK(BM_ProcessTrace)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zk
