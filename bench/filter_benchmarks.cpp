// The record section's zero-phase filter over drawn components of 8192
// samples, for each kind: a band-pass runs four sections each way, a
// low-pass or high-pass two. As in the section, each component's backward
// pass runs in one loop with the next component's forward pass.
#include "bench/benchmark_input.h"

#include "processing/zero_phase_filter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <vector>

namespace zk {
namespace {

constexpr std::size_t kTraceSamples = 8192;

void BM_FilterZeroPhase(benchmark::State &state, FilterBand band) {
  const std::vector<float> &values = writtenComponentValues();
  const std::span<const float> samples(values.data(), kTraceSamples);
  const ZeroPhaseFilter filter = designButterworth(band, kBenchmarkSamplingInterval);
  const auto passes = std::make_unique<ForwardPasses>();
  std::vector<float> filtered(kTraceSamples);
  filterOverlapped(filter, *passes, {}, samples);
  for (auto _ : state) {
    filterOverlapped(filter, *passes, filtered, samples);
    benchmark::DoNotOptimize(filtered.data());
    benchmark::ClobberMemory();
  }
  // A field here is one sample of a component, through both passes.
  reportTimePerField(state, kTraceSamples);
}
BENCHMARK_CAPTURE(BM_FilterZeroPhase, lowpass, FilterBand{FilterKind::lowpass, 2.0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterZeroPhase, highpass, FilterBand{FilterKind::highpass, 1.0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterZeroPhase, bandpass, FilterBand{FilterKind::bandpass, 0.5, 5.0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zk
