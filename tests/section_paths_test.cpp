// The path text of one component at the ends of what it can hold: every
// column's coordinates as long as an int's text, a crossing of the baseline
// between every two points, or a lone point in every other column. The text
// of a path is written without a check of its room, which these shapes fill.

#include "output/section/section_paths.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zk {
namespace {

constexpr std::string_view kFar = "2147483647";

// The paths "t7z" and "f7z" written for `columns`, every coordinate cut at
// ±INT_MAX: x at -INT_MAX, y at -INT_MAX for `low` and +INT_MAX for `high`.
std::string written(const std::vector<ColumnExtremes> &columns,
                    const PathMapping &mapping = {-3e9, 0.0, 1.0, 2147483647.0}) {
  std::vector<char> buffer(std::size_t{1} << 17);
  TextSink sink{-1, buffer};
  writeComponentPaths(sink, true, 7, 'z', columns, mapping);
  return {buffer.data(), sink.used};
}

// Text in parts, without operator+ (whose chains GCC 12 warns of wrongly).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts)
    text.append(part);
  return text;
}

std::string path(std::string_view kind, const std::string &data) {
  return joined({R"(<path id=")", kind, "7z\" d=\"", data, "\"/>\n"});
}

TEST(SectionPaths, TheLongestNumbersFitInEveryShapeOfPath) {
  const std::string x = joined({"-", kFar});
  const std::string up = joined({x, " -", kFar});
  const std::string down = joined({x, " ", kFar});
  const std::string base = joined({x, " 0"});

  // Two points a column, up then down: the fill crosses the baseline before
  // every point but the first.
  std::vector<ColumnExtremes> zigzag(kSectionColumns);
  std::string wiggle = joined({"M", up, "L", down});
  std::string fill = joined({"M", base, "L", up, "L", base, "L", base});
  for (std::size_t c = 0; c < zigzag.size(); ++c) {
    zigzag[c] = {-3e9f, 3e9f, static_cast<std::int32_t>(2 * c),
                 static_cast<std::int32_t>(2 * c + 1), false};
    if (c == 0)
      continue;
    wiggle += joined({"L", up, "L", down});
    fill += joined({"L", base, "L", up, "L", base, "L", base});
  }
  fill += joined({"L", base, "Z"});

  // One point in every other column, a gap between: each a lone point.
  std::vector<ColumnExtremes> lone(kSectionColumns);
  std::string loneWiggle;
  std::string loneFill;
  for (std::size_t c = 0; c < lone.size(); ++c) {
    const auto index = static_cast<std::int32_t>(c);
    lone[c] = {-3e9f, -3e9f, index, index, c % 2 == 1};
    if (c % 2 == 1)
      continue;
    loneWiggle += joined({"M", up, "m-20 0h40"});
    loneFill += joined({"M", base, "L", up, "L", base, "Z"});
  }

  EXPECT_EQ(written(zigzag), joined({path("t", wiggle), path("f", fill)}));
  EXPECT_EQ(written(lone), joined({path("t", loneWiggle), path("f", loneFill)}));
}

// A component whose coordinates all have at most four digits has texts of its
// own; ±9999.5 rounds to five digits, in x or in y, and takes the general ones.
TEST(SectionPaths, CoordinatesReadAlikeOnBothSidesOfFourDigits) {
  struct Case {
    double offset;
    float value;
    std::string_view wiggle;
    std::string_view fill;
  };
  constexpr Case kCases[] = {
      {0.0, 9999.0f, "M0 -9999L1 9999", "M0 0L0 -9999L0 0L1 0L1 0Z"},
      {0.0, 9999.5f, "M0 -10000L1 10000", "M0 0L0 -10000L0 0L1 0L1 0Z"},
      {-9998.0, 7.0f, "M-9998 -7L-9997 7", "M-9998 0L-9998 -7L-9998 0L-9997 0L-9997 0Z"},
      {-9999.5, 7.0f, "M-10000 -7L-9998 7", "M-10000 0L-10000 -7L-9999 0L-9998 0L-9998 0Z"},
  };
  for (const Case &c : kCases) {
    const std::vector<ColumnExtremes> columns{{-c.value, c.value, 0, 1, false}};
    EXPECT_EQ(written(columns, {c.offset, 1.0, 1.0, 1e6}),
              joined({path("t", std::string(c.wiggle)), path("f", std::string(c.fill))}))
        << c.offset << " " << c.value;
  }
}

} // namespace
} // namespace zk
