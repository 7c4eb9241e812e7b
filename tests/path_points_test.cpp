// The points of a component's paths from its decimated columns: the order of
// a column's two points, the subpaths, the cut and the rounding, and each
// vector kernel against the portable one.
#include "kernels/dispatch.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The points as "x,y" in order, "|" closing each subpath, and "short" or "long".
std::string placed(const KernelSet &set, const std::vector<ColumnExtremes> &columns,
                   const PathMapping &mapping) {
  PathPoints points;
  set.placePathPoints(columns, mapping, points);
  std::string text;
  std::size_t point = 0;
  for (std::size_t s = 0; s < points.subpaths; ++s) {
    for (; point < points.subpathEnds[s]; ++point)
      text += std::to_string(points.x[point]) + "," + std::to_string(points.y[point]) + " ";
    text += "| ";
  }
  return text + (points.allShort ? "short" : "long");
}

TEST(PathPoints, OrderSubpathsCutAndRounding) {
  struct Case {
    const char *name;
    std::vector<ColumnExtremes> columns;
    PathMapping mapping;
    std::string expected;
  };
  const PathMapping unit{0.0, 1.0, 1.0, 1e6};
  const Case cases[] = {
      {"no columns", {}, unit, "short"},
      {"low first, then high first",
       {{-2, 3, 0, 1}, {-4, 5, 3, 2}},
       unit,
       "0,-2 1,3 2,5 3,-4 | short"},
      {"one sample a column: one point", {{7, 7, 4, 4}}, unit, "4,7 | short"},
      {"a gap ends a subpath, and a column without a finite sample",
       {{1, 1, 0, 0}, {2, 2, 1, 1, true}, {3, 3, 2, 2}, {0, 0, -1, -1, true}, {4, 4, 4, 4}},
       unit,
       "0,1 | 2,3 | 4,4 | short"},
      {"nothing drawn but gaps", {{0, 0, -1, -1, true}, {5, 5, 1, 1, true}}, unit, "short"},
      {"x by offset and across, y by up, ties to even",
       {{-1, 2, 0, 3}},
       {100.0, 0.5, -10.0, 1e6},
       "100,10 102,-20 | short"},
      {"ties to even", {{0.5f, 1.5f, 0, 1}, {2.5f, -0.5f, 3, 2}}, unit, "0,0 1,2 2,0 3,2 | short"},
      {"cut at the limit",
       {{-1e30f, 1e30f, 0, 1}},
       {0.0, 1.0, 1.0, 3000.0},
       "0,-3000 1,3000 | short"},
      {"NaN as 0", {{kNaN, 1, 0, 1}}, unit, "0,0 1,1 | short"},
      {"9999.5 rounds to five digits", {{0, 9999.5f, 0, 1}}, unit, "0,0 1,10000 | long"},
      {"and so it does below", {{-9999.5f, 0, 0, 1}}, unit, "0,-10000 1,0 | long"},
      {"just below", {{-9999.49f, 9999.49f, 0, 1}}, unit, "0,-9999 1,9999 | short"},
      {"an undrawn column's units count too",
       {{1, 1, 0, 0}, {20000, 20000, 1, 1, true}},
       unit,
       "0,1 | long"},
      {"in x as in y", {{1, 1, 0, 0}}, {-9999.5, 1.0, 1.0, 1e6}, "-10000,1 | long"},
  };
  // Fewer columns than a vector kernel's group: each set takes them the
  // portable way, which the next test compares the vector ways with.
  for (const Case &c : cases)
    EXPECT_EQ(placed(portableKernels(), c.columns, c.mapping), c.expected) << c.name;
}

// Random columns in every arrangement a vector kernel meets: any count up to
// and past a panel's, gaps and columns without a finite sample anywhere in a
// group or none, either order, one sample or two, and units short and long.
TEST(PathPoints, VectorKernelsPlaceThePortablePoints) {
  std::mt19937 random(27);
  std::uniform_int_distribution<int> pick(0, 63);
  std::uniform_real_distribution<float> value(-2e4f, 2e4f);
  const PathMapping mappings[] = {
      {0.0, 1.0, 0.4, 1e6},
      {-9999.0, 27.7, 0.01, 1e6},
      {5.0, 0.3, -3.7, 6000.0},
      {0.0, 0.0, 1.0, 2147483647.0},
      {0.0, 1.0, 0.0, 1e6},
      // Units of NaN (0 × ∞) and of ±∞, as an overflowing gain or span gives them.
      {0.0, kInf, -kInf, 5000.0},
      {-kInf, 1.0, kInf, 2147483647.0},
  };
  for (const KernelSet *set : vectorKernelSets())
    for (const int brokenEvery : {0, 3, 40, 400})
      for (std::size_t count = 0; count <= kSectionColumns + 20; count += count < 40 ? 1 : 37) {
        std::vector<ColumnExtremes> columns(count);
        for (std::size_t c = 0; c < count; ++c) {
          const auto start = static_cast<std::int32_t>(3 * c);
          const int p = pick(random);
          ColumnExtremes &column = columns[c];
          // Zeros now and then, which an infinite gain makes NaN.
          column.low = p % 5 == 1 ? 0.0f : value(random);
          column.high = p % 4 == 0 ? column.low : p % 7 == 2 ? -0.0f : value(random);
          column.lowIndex = start + p % 3;
          column.highIndex = p % 4 == 0 ? column.lowIndex : start + (p / 3) % 3;
          if (brokenEvery > 0 && pick(random) % brokenEvery == 0) {
            column.gap = p % 2 == 0;
            if (!column.gap)
              column = {0.0f, 0.0f, -1, -1, true};
          }
        }
        for (const PathMapping &mapping : mappings) {
          PathPoints expected;
          PathPoints actual;
          portableKernels().placePathPoints(columns, mapping, expected);
          set->placePathPoints(columns, mapping, actual);
          SCOPED_TRACE(std::string(set->name) + ", " + std::to_string(count) +
                       " columns, gaps 1 in " + std::to_string(brokenEvery) + ", up " +
                       std::to_string(mapping.up));
          ASSERT_EQ(actual.subpaths, expected.subpaths);
          ASSERT_EQ(actual.allShort, expected.allShort);
          const std::size_t used =
              expected.subpaths > 0 ? expected.subpathEnds[expected.subpaths - 1] : 0;
          for (std::size_t s = 0; s < expected.subpaths; ++s)
            ASSERT_EQ(actual.subpathEnds[s], expected.subpathEnds[s]) << s;
          for (std::size_t point = 0; point < used; ++point) {
            ASSERT_EQ(actual.x[point], expected.x[point]) << point;
            ASSERT_EQ(actual.y[point], expected.y[point]) << point;
          }
        }
      }
}

} // namespace
} // namespace zk
