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
std::string written(const std::vector<ColumnExtremes> &columns) {
  std::vector<char> buffer(std::size_t{1} << 17);
  TextSink sink{-1, buffer};
  const PathMapping mapping{-3e9, 0.0, 1.0, 2147483647.0};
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

} // namespace
} // namespace zk
