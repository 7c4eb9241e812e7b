// The working storage of one trace, created once at full capacity and reused
// for every trace. Samples and rows are numbered from 1, as in the listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zk {

inline constexpr std::int32_t kMaxSamples = 16500;
inline constexpr std::int32_t kMaxTraces = 999; // the trace count has three columns
inline constexpr int kSampleColumns = 6;

// One row per sample line of the current trace: the six amplitude columns,
// row after row in one array, so that a pointer to a row's first value
// reaches the rows after it too (the reader and the vector paths take
// several rows at once).
struct SampleMatrix {
  std::array<float, kSampleColumns * kMaxSamples> values;

  // row 1 … kMaxSamples, column 1 … 6
  float &at(std::int32_t row, int column) {
    return values[static_cast<std::size_t>(kSampleColumns * (row - 1) + column - 1)];
  }
  const float &at(std::int32_t row, int column) const {
    return values[static_cast<std::size_t>(kSampleColumns * (row - 1) + column - 1)];
  }
};

// The time column while a trace is read, then each component being written.
struct WorkTrace {
  std::array<float, kMaxSamples> samples;

  float &at(std::int32_t index) { return samples[index - 1]; }
  float at(std::int32_t index) const { return samples[index - 1]; }
};

} // namespace zk
