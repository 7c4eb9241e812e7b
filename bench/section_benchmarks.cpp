// The record section's path text: one component of 8192 written samples,
// decimated to a panel's columns, written as its wiggle and its fill, as a
// trace of the section is drawn.
#include "bench/benchmark_input.h"

#include "kernels/dispatch.h"
#include "output/section/column_extremes.h"
#include "output/section/section_layout.h"
#include "output/section/section_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace zk {
namespace {

constexpr std::size_t kComponentSamples = 8192;

void BM_SectionPaths(benchmark::State &state) {
  const std::vector<float> &values = writtenComponentValues();
  const std::span<const float> samples(values.data(), std::min(values.size(), kComponentSamples));
  std::array<ColumnExtremes, kSectionColumns> columns;
  const std::size_t used = activeKernels().decimateToColumns(samples, columns);
  // Across the panel, the largest excursion two panel heights of 80 pixels.
  const double largest = largestMagnitude({columns.data(), used});
  const PathMapping mapping{0.0, kPathUnits * kPanelWidth / static_cast<double>(samples.size() - 1),
                            largest > 0.0 ? -kPathUnits * 160.0 / largest : 0.0,
                            kPathUnits * 320.0};
  std::vector<char> text(std::size_t{1} << 16);
  TextSink sink{-1, text};
  for (auto _ : state) {
    sink.used = 0;
    writeComponentPaths(sink, true, 1, 'z', {columns.data(), used}, mapping);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  // A field here is one point of the wiggle.
  reportTimePerField(state, static_cast<std::int64_t>(2 * used));
}
BENCHMARK(BM_SectionPaths);

} // namespace
} // namespace zk
