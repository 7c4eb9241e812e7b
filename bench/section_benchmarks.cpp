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
#include "output/section/section_spool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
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

// The scratch file of a section whose scale needs every trace: the three
// panels of 200 traces of 8192 samples each, their components' columns
// spooled as they are drawn, then read back, in an unnamed file in $TMPDIR
// (or /tmp), created and closed each time, as a run does once. A field here
// is one column, written and read.
void BM_SpoolComponents(benchmark::State &state) {
  constexpr std::size_t kSpooled = 200 * 3;
  const std::vector<DrawnComponent> components = drawnComponents();
  std::int64_t columns = 0;
  for (std::size_t c = 0; c < kSpooled; ++c)
    columns += static_cast<std::int64_t>(components[c % components.size()].used);
  const auto spool = std::make_unique<SectionSpool>();
  std::array<ColumnExtremes, kSectionColumns> back;
  for (auto _ : state) {
    std::string failure;
    if (!openSpool(*spool, "bench.svg", failure)) {
      state.SkipWithError(failure.c_str());
      break;
    }
    for (std::size_t c = 0; c < kSpooled; ++c) {
      const DrawnComponent &component = components[c % components.size()];
      spoolComponent(*spool, static_cast<std::int32_t>(c / 3), static_cast<std::int32_t>(c % 3),
                     static_cast<std::int32_t>(kComponentSamples),
                     {component.columns.data(), component.used});
    }
    rewindSpool(*spool);
    std::int64_t read = 0;
    SpooledComponent component;
    for (std::size_t left = spool->components; left > 0; --left) {
      if (!readSpooledComponent(*spool, component, back))
        break;
      read += static_cast<std::int64_t>(component.used);
      benchmark::DoNotOptimize(back.data());
    }
    closeSpool(*spool);
    if (read != columns) {
      state.SkipWithError("the scratch file did not give back its columns");
      break;
    }
  }
  reportTimePerField(state, columns);
}
BENCHMARK(BM_SpoolComponents)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zk
