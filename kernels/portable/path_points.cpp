#include "kernels/portable/portable_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zk::portable {
namespace {

// The integer nearest a value below 2^51, ties to even, as nearbyint in the
// default rounding mode: adding 1.5 × 2^52 leaves no bits below the units,
// so the sum rounds there.
constexpr double kRoundingShift = 0x1.8p52;

// ±9999.5 and beyond round to five digits.
constexpr double kShortest = 9999.5;

// The units of both extremes of every column, drawn or not, the column's two
// in the two lanes of a vector: without a branch, so that the doubles work of
// one column waits neither on the others nor on a mispredicted choice of
// which extreme comes first; that choice is made afterwards, on the integers.
struct ColumnUnits {
  std::array<std::array<std::int32_t, 2>, kSectionColumns> x; // of low, high
  std::array<std::array<std::int32_t, 2>, kSectionColumns> y;
};

// The units of `columns` (at most kSectionColumns) in `units`, their extremes
// before rounding taken into `placed`.
void columnUnits(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                 ColumnUnits &units, PlacedPoints &placed) {
  using Doubles = double __attribute__((vector_size(16)));
  using Ints = std::int32_t __attribute__((vector_size(8)));
  using Floats = float __attribute__((vector_size(8)));
  const Doubles limit = {mapping.limit, mapping.limit};
  const Doubles zero = {0.0, 0.0};
  Doubles lowest = {placed.lowest, placed.lowest};
  Doubles highest = {placed.highest, placed.highest};
  const auto unit = [&](Doubles value) {
    // NaN is 0, then the cut as one maximum and one minimum, each of which
    // gives its second operand where a comparison with NaN would fail (one
    // instruction on x86-64).
    const Doubles number = value == value ? value : zero;
    const Doubles above = number > -limit ? number : -limit;
    const Doubles cut = above < limit ? above : limit;
    lowest = lowest < cut ? lowest : cut;
    highest = highest > cut ? highest : cut;
    return __builtin_convertvector((cut + kRoundingShift) - kRoundingShift, Ints);
  };
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnExtremes &column = columns[c];
    const Ints index = {column.lowIndex, column.highIndex};
    const Floats value = {column.low, column.high};
    const Ints x = unit(mapping.offset + __builtin_convertvector(index, Doubles) * mapping.across);
    const Ints y = unit(__builtin_convertvector(value, Doubles) * mapping.up);
    std::memcpy(units.x[c].data(), &x, sizeof x);
    std::memcpy(units.y[c].data(), &y, sizeof y);
  }
  placed.lowest = std::min(lowest[0], lowest[1]);
  placed.highest = std::max(highest[0], highest[1]);
}

} // namespace

void placePathPointsFrom(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                         PathPoints &points, PlacedPoints &placed) {
  ColumnUnits units;
  columnUnits(columns, mapping, units, placed);
  std::size_t used = placed.used;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnExtremes &column = columns[c];
    if (column.gap || column.lowIndex < 0) {
      if (used > placed.start)
        points.subpathEnds[points.subpaths++] = static_cast<std::uint16_t>(used);
      placed.start = used;
      continue;
    }
    // Both of a column's points are stored, the second counted only where
    // it is one.
    const std::size_t earlier = column.lowIndex <= column.highIndex ? 0 : 1;
    points.x[used] = units.x[c][earlier];
    points.y[used] = units.y[c][earlier];
    points.x[used + 1] = units.x[c][1 - earlier];
    points.y[used + 1] = units.y[c][1 - earlier];
    used += column.lowIndex != column.highIndex ? 2 : 1;
  }
  placed.used = used;
}

void endPathPoints(PathPoints &points, const PlacedPoints &placed) {
  if (placed.used > placed.start)
    points.subpathEnds[points.subpaths++] = static_cast<std::uint16_t>(placed.used);
  points.allShort = placed.highest < kShortest && placed.lowest > -kShortest;
}

void placePathPoints(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                     PathPoints &points) {
  points.subpaths = 0;
  PlacedPoints placed;
  placePathPointsFrom(columns.first(std::min(columns.size(), kSectionColumns)), mapping, points,
                      placed);
  endPathPoints(points, placed);
}

} // namespace zk::portable
