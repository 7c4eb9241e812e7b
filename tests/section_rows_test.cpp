/*
 * Drives spreadRows through a table of ascending rows and compares the positions it leaves in the
 * same vector with expected ones. The cases cover rows left alone, clusters spread around their
 * mean, clusters that merge, and clusters held by the top or bottom.
 */
#include "output/section/section_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace zk {
namespace {

struct RowsCase {
  const char *name;
  std::vector<double> rows; // ascending
  double separation;
  double top;
  double bottom;
  std::vector<double> expected;
};

TEST(SectionRows, SpreadsRowsThatAreTooCloseAndLeavesTheOthers) {
  // In the merging case the three rows at 50 would reach 60, too near 62, so all four spread
  // around their mean of 53: 38, 48, 58, 68.
  const RowsCase cases[] = {
      {"none", {}, 5, 0, 100, {}},
      {"far enough apart", {10, 30, 50}, 5, 0, 100, {10, 30, 50}},
      {"two at one place spread around it", {40, 40}, 10, 0, 100, {35, 45}},
      {"three at one place", {50, 50, 50}, 10, 0, 100, {40, 50, 60}},
      {"a close pair beside one that stays", {10, 50, 52}, 10, 0, 100, {10, 46, 56}},
      {"a cluster pushing into the next one merges with it",
       {50, 50, 50, 62},
       10,
       0,
       100,
       {38, 48, 58, 68}},
      {"held at the top", {0, 0, 0}, 10, 0, 100, {0, 10, 20}},
      {"held at the bottom", {100, 100}, 10, 0, 100, {90, 100}},
      {"filling the whole room", {50, 50, 50}, 50, 0, 100, {0, 50, 100}},
  };
  for (const RowsCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> rows = c.rows;
    std::array<RowBlock, 8> blocks;
    spreadRows(rows, c.separation, c.top, c.bottom, blocks);
    // Stops here on a size mismatch, because the loop indexes expected by the rows' size.
    ASSERT_EQ(rows.size(), c.expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_DOUBLE_EQ(rows[i], c.expected[i]) << i;
  }
}

} // namespace
} // namespace zk
