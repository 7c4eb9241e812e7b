#include "kernels/dispatch.h"
#include "output/section/section_layout.h"
#include "output/section/section_spool.h"
#include "processing/sample_storage.h"
#include "support/float_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Components of every length the section decimates, from none to the
// capacity, hold gaps, columns without a finite sample and extremes at both
// ends of their runs; together they cross the buffer many times. Each comes
// back as it went in, behind its own trace and panel.
TEST(SectionSpool, GivesBackEachComponentsColumnsAsTheyWent) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 40);
  std::vector<float> samples(kMaxSamples);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int p = pick(random);
    // Runs of NaN long enough to empty a column of 46 samples now and then.
    samples[i] = (i / 64) % 23 == 5 ? kNaN
                 : p == 0           ? kInf
                 : p == 1           ? -0.0f
                                    : static_cast<float>(p) - 20.0f;
  }
  const std::int32_t counts[] = {0, 1, 2, 359, 360, 361, 721, 8192, 16499, kMaxSamples};
  constexpr std::int32_t kComponents = 90; // about 230 kB
  std::vector<std::vector<ColumnExtremes>> written;
  SectionSpool spool;
  std::string failure;
  ASSERT_TRUE(openSpool(spool, "s.svg", failure)) << failure;
  for (std::int32_t k = 0; k < kComponents; ++k) {
    const std::int32_t count = counts[k % std::size(counts)];
    const std::size_t first = static_cast<std::size_t>(k) * 13;
    const std::span<const float> some = std::span<const float>(samples).subspan(
        first, std::min<std::size_t>(count, kMaxSamples - first));
    std::vector<ColumnExtremes> columns(kSectionColumns);
    columns.resize(portableKernels().decimateToColumns(some, columns));
    spoolComponent(spool, k, k % 3, static_cast<std::int32_t>(some.size()), columns);
    written.push_back(std::move(columns));
  }
  rewindSpool(spool);
  std::array<ColumnExtremes, kSectionColumns> columns;
  for (std::int32_t k = 0; k < kComponents; ++k) {
    SpooledComponent component;
    ASSERT_TRUE(readSpooledComponent(spool, component, columns)) << k;
    EXPECT_EQ(component.trace, k);
    EXPECT_EQ(component.panel, k % 3);
    const std::vector<ColumnExtremes> &expected = written[static_cast<std::size_t>(k)];
    ASSERT_EQ(component.used, expected.size()) << k;
    for (std::size_t c = 0; c < expected.size(); ++c) {
      SCOPED_TRACE("component " + std::to_string(k) + ", column " + std::to_string(c));
      ASSERT_EQ(bits(columns[c].low), bits(expected[c].low));
      ASSERT_EQ(bits(columns[c].high), bits(expected[c].high));
      ASSERT_EQ(columns[c].lowIndex, expected[c].lowIndex);
      ASSERT_EQ(columns[c].highIndex, expected[c].highIndex);
      ASSERT_EQ(columns[c].gap, expected[c].gap);
    }
  }
  SpooledComponent past;
  EXPECT_FALSE(readSpooledComponent(spool, past, columns));
  EXPECT_EQ(spool.error, EIO);
  closeSpool(spool);
}

} // namespace
} // namespace zk
