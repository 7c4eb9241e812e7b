// The record section's path text: components of 8192 written samples,
// decimated to a panel's columns, written as their wiggle and their fill, as
// the traces of a section are drawn. A section draws hundreds of different
// components, so the benchmark goes through many of them in turn: drawing one
// again and again lets the branch predictor learn its points.
#include "bench/benchmark_input.h"

#include "kernels/dispatch.h"
#include "output/section/column_extremes.h"
#include "output/section/section_layout.h"
#include "output/section/section_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zk {
namespace {

constexpr std::size_t kComponentSamples = 8192;
constexpr std::size_t kComponents = 64;

struct DrawnComponent {
  std::array<ColumnExtremes, kSectionColumns> columns;
  std::size_t used = 0;
  PathMapping mapping;
};

// Components cut from the written values at offsets spread over them, each
// with its own gain: the largest excursion from half a panel height of 80
// pixels to eight of them, so that some are cut at the farthest panels.
std::vector<DrawnComponent> drawnComponents() {
  const std::vector<float> &values = writtenComponentValues();
  const std::size_t length = std::min(values.size(), kComponentSamples);
  const std::size_t spread = values.size() - length;
  constexpr std::array<double, 5> kLargestPixels{40.0, 80.0, 160.0, 320.0, 640.0};
  std::vector<DrawnComponent> components(kComponents);
  for (std::size_t c = 0; c < kComponents; ++c) {
    DrawnComponent &component = components[c];
    const std::span<const float> samples(values.data() + spread * c / kComponents, length);
    component.used = activeKernels().decimateToColumns(samples, component.columns);
    const double largest = largestMagnitude({component.columns.data(), component.used});
    const double pixels = kLargestPixels[c % kLargestPixels.size()];
    component.mapping = {0.0, kPathUnits * kPanelWidth / static_cast<double>(length - 1),
                         largest > 0.0 ? -kPathUnits * pixels / largest : 0.0, kPathUnits * 320.0};
  }
  return components;
}

void BM_SectionPaths(benchmark::State &state) {
  const std::vector<DrawnComponent> components = drawnComponents();
  std::int64_t points = 0;
  for (const DrawnComponent &component : components)
    points += static_cast<std::int64_t>(2 * component.used);
  std::vector<char> text(std::size_t{1} << 16);
  TextSink sink{-1, text};
  for (auto _ : state) {
    for (const DrawnComponent &component : components) {
      sink.used = 0;
      writeComponentPaths(sink, true, 1, 'z', {component.columns.data(), component.used},
                          component.mapping);
      benchmark::DoNotOptimize(text.data());
      benchmark::ClobberMemory();
    }
  }
  // A field here is one point of a wiggle.
  reportTimePerField(state, points);
}
BENCHMARK(BM_SectionPaths);

} // namespace
} // namespace zk
