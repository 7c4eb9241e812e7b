// The working storage of one trace, created once at full capacity and reused
// for every trace. Samples and rows are numbered from 1, as in the listing.
#pragma once

#include <array>
#include <cstdint>

namespace zk {

inline constexpr std::int32_t kMaxSamples = 16500;
inline constexpr std::int32_t kMaxTraces = 999; // the trace count has three columns
inline constexpr int kSampleColumns = 6;

// One row per sample line of the current trace: the six amplitude columns.
struct SampleMatrix {
  std::array<std::array<float, kSampleColumns>, kMaxSamples> rows;

  // row 1 … kMaxSamples, column 1 … 6
  float &at(std::int32_t row, int column) { return rows[row - 1][column - 1]; }
  float at(std::int32_t row, int column) const { return rows[row - 1][column - 1]; }
};

// The rows from `row` on as bytes, for the vector paths that load and store
// several rows at once: the rows lie one after the other, without padding.
inline unsigned char *rowBytes(SampleMatrix &matrix, std::int32_t row) {
  static_assert(sizeof(SampleMatrix) == sizeof(float) * kSampleColumns * kMaxSamples);
  return reinterpret_cast<unsigned char *>(&matrix) + sizeof(matrix.rows[0]) * (row - 1);
}
inline const unsigned char *rowBytes(const SampleMatrix &matrix, std::int32_t row) {
  return reinterpret_cast<const unsigned char *>(&matrix) + sizeof(matrix.rows[0]) * (row - 1);
}

// The time column while a trace is read, then each component being written.
struct WorkTrace {
  std::array<float, kMaxSamples> samples;

  float &at(std::int32_t index) { return samples[index - 1]; }
  float at(std::int32_t index) const { return samples[index - 1]; }
};

} // namespace zk
