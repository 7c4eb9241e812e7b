#include "output/section/section_paths.h"

#include "format/integer_text.h"
#include "output/section/section_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zk {
namespace {

// Path coordinates beyond this many panel heights from the baseline are cut
// to it: the panel's clip hides them anyway, the slope of what stays visible
// changes by less than a pixel, and the numbers stay small for any gain.
constexpr double kFarthestPanels = 4.0;

// The integer nearest `value`, ties to even, as nearbyint in the default
// rounding mode, for |value| < 2^51: adding 1.5 × 2^52 leaves no bits below
// the units, so the sum rounds there. (The library's nearbyint is a call
// that saves and restores the floating-point environment.)
int nearestInteger(double value) {
  constexpr double kRoundingShift = 0x1.8p52;
  return static_cast<int>((value + kRoundingShift) - kRoundingShift);
}

int pathUnit(double value, double limit) {
  // NaN fails both comparisons and is 0.
  const double cut = value > limit ? limit : value < -limit ? -limit : value == value ? value : 0.0;
  return nearestInteger(cut);
}

// Path text for the picture's file, collected a kilobyte at a time: a path
// has up to 720 points, and a call to the file's writer for each would cost
// more than the digits.
class PathText {
public:
  explicit PathText(TextSink &sink) : sink_(sink) {}
  // Writes out what is collected; the path is complete only after it.
  void flush() {
    writeTexts(sink_, {{batch_.data(), used_}});
    used_ = 0;
  }
  void append(std::string_view part) {
    if (part.size() > batch_.size() - used_)
      flush();
    if (part.size() > batch_.size())
      return writeTexts(sink_, {part});
    std::memcpy(batch_.data() + used_, part.data(), part.size());
    used_ += part.size();
  }
  // "<command>x y".
  void point(char command, int x, int y) {
    if (batch_.size() - used_ < kLongestPoint)
      flush();
    char *out = batch_.data() + used_;
    *out++ = command;
    out = writeInteger(out, x);
    *out++ = ' ';
    out = writeInteger(out, y);
    used_ = static_cast<std::size_t>(out - batch_.data());
  }
  // "<command>" and text of at most kLongestPoint - 1 characters, copied
  // whole from `text` (which has that room) whatever its length.
  void point(char command, const char *text, std::size_t length) {
    if (batch_.size() - used_ < kLongestPoint)
      flush();
    batch_[used_] = command;
    std::memcpy(batch_.data() + used_ + 1, text, kLongestPoint - 1);
    used_ += 1 + length;
  }
  // "<command>x 0" for `text`, "x y" whose x has `xLength` characters: the
  // whole text is copied and its y written over.
  void pointOnBaseline(char command, const char *text, std::size_t xLength) {
    point(command, text, xLength);
    batch_[used_++] = ' ';
    batch_[used_++] = '0';
  }
  void start(char kind, int number, char letter) {
    std::array<char, 16> id{};
    id[0] = kind;
    char *out = std::to_chars(id.data() + 1, id.data() + id.size() - 1, number).ptr;
    *out++ = letter;
    append(R"(<path id=")");
    append({id.data(), static_cast<std::size_t>(out - id.data())});
    append(R"(" d=")");
  }

  // A command, a blank and two ints.
  static constexpr std::size_t kLongestPoint = 2 + 2 * kLongestInteger;

private:
  TextSink &sink_;
  std::array<char, 1024> batch_{};
  std::size_t used_ = 0;
};

// A point of the path in path units; `first` starts a subpath. (No member
// initializers: a component's array is filled before it is read.)
struct PathPoint {
  int x;
  int y;
  bool first;
};

// Up to two points a column: where its extremes lie, in the order of time.
using PathPoints = std::array<PathPoint, 2 * kSectionColumns>;

// The path units of both extremes of every column, drawn or not: a loop
// without branches, so that the doubles work of one column waits neither on
// the others nor on a mispredicted choice of which extreme comes first; that
// choice is made afterwards, on the integers.
struct ColumnUnits {
  std::array<int, kSectionColumns> lowX;
  std::array<int, kSectionColumns> lowY;
  std::array<int, kSectionColumns> highX;
  std::array<int, kSectionColumns> highY;
};

void columnUnits(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                 ColumnUnits &units) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnExtremes &column = columns[c];
    units.lowX[c] = pathUnit(mapping.offset + column.lowIndex * mapping.across, mapping.limit);
    units.lowY[c] = pathUnit(column.low * mapping.up, mapping.limit);
    units.highX[c] = pathUnit(mapping.offset + column.highIndex * mapping.across, mapping.limit);
    units.highY[c] = pathUnit(column.high * mapping.up, mapping.limit);
  }
}

// The points of the decimated columns (at most kSectionColumns), their count
// returned; a gap or a column without a finite sample ends a subpath. (Both
// of a column's points are stored, the second counted only where it is one.)
std::size_t collectPoints(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                          PathPoints &points) {
  columns = columns.first(std::min(columns.size(), kSectionColumns));
  ColumnUnits units;
  columnUnits(columns, mapping, units);
  std::size_t used = 0;
  bool first = true;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnExtremes &column = columns[c];
    if (column.gap || column.lowIndex < 0) {
      first = true;
      continue;
    }
    const bool lowFirst = column.lowIndex <= column.highIndex;
    points[used] = {lowFirst ? units.lowX[c] : units.highX[c],
                    lowFirst ? units.lowY[c] : units.highY[c], first};
    points[used + 1] = {lowFirst ? units.highX[c] : units.lowX[c],
                        lowFirst ? units.highY[c] : units.lowY[c], false};
    used += column.lowIndex != column.highIndex ? 2 : 1;
    first = false;
  }
  return used;
}

// The text of a point, "x y", and the length of its x: the wiggle and the
// fill draw the same points, mostly, so each number is written once.
struct PointText {
  std::array<char, PathText::kLongestPoint - 1> text;
  std::uint8_t xLength;
  std::uint8_t length;
};
using PointTexts = std::array<PointText, 2 * kSectionColumns>;

void writePointTexts(const PathPoints &points, std::size_t count, PointTexts &texts) {
  for (std::size_t i = 0; i < count; ++i) {
    PointText &text = texts[i];
    char *out = writeInteger(text.text.data(), points[i].x);
    text.xLength = static_cast<std::uint8_t>(out - text.text.data());
    *out++ = ' ';
    out = writeInteger(out, points[i].y);
    text.length = static_cast<std::uint8_t>(out - text.text.data());
  }
}

// Whether point `i` of `count` is the last of its subpath.
bool endsSubpath(const PathPoints &points, std::size_t i, std::size_t count) {
  return i + 1 == count || points[i + 1].first;
}

} // namespace

PathMapping pathMapping(const SectionFrame &frame, const SectionTraces &traces, int k, int panel) {
  const OutputListing &listing = frame.listing;
  const SectionOptions &options = frame.options;
  PathMapping mapping;
  mapping.limit = kFarthestPanels * kPathUnits * frame.place.panelHeight;
  const std::int32_t count = traces.sampleCounts[k];
  const Axis &axis = frame.time;
  if (placedByTime(options) && axis.spans()) {
    const double span = axis.to - axis.from;
    const double shift = reductionShift(options, traces.distances[k]);
    mapping.offset = (sampleTime(listing, traces.firstSamples[k], shift) - axis.from) / span *
                     kPathUnits * kPanelWidth;
    // A lone sample has no step to the next one, nor an interval to make it of.
    mapping.across = count > 1 ? listing.samplingInterval / span * kPathUnits * kPanelWidth : 0.0;
  } else {
    // A single sample stands in the middle, where its time axis has its one tick.
    mapping.across = kPathUnits * kPanelWidth / std::max(count - 1, 1);
    mapping.offset = count == 1 ? kPathUnits * kPanelWidth / 2.0 : 0.0;
  }
  const TraceScale scale = traceScale(options, frame.reference, traces, k, panel);
  mapping.up = scale.reference > 0.0 ? -kPathUnits * frame.place.amplitude * options.gain *
                                           scale.weight / scale.reference
                                     : 0.0;
  return mapping;
}

// Each subpath starts and ends on the baseline, and a line that crosses it is
// cut there, so that nothing below it is filled.
void writeComponentPaths(TextSink &out, bool fill, int number, char letter,
                         std::span<const ColumnExtremes> columns, const PathMapping &mapping) {
  PathPoints points;
  const std::size_t count = collectPoints(columns, mapping, points);
  PointTexts texts;
  writePointTexts(points, count, texts);
  PathText path(out);
  path.start('t', number, letter);
  for (std::size_t i = 0; i < count; ++i) {
    const bool first = points[i].first;
    path.point(first ? 'M' : 'L', texts[i].text.data(), texts[i].length);
    // A lone point is drawn as a short level stroke through it.
    if (first && endsSubpath(points, i, count))
      path.append("m-20 0h40");
  }
  path.append("\"/>\n");
  path.flush();
  if (!fill)
    return;
  path.start('f', number, letter);
  int lastX = 0;
  int lastY = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [x, y, first] = points[i];
    if (first) {
      path.pointOnBaseline('M', texts[i].text.data(), texts[i].xLength);
    } else if ((lastY < 0 && y > 0) || (lastY > 0 && y < 0)) {
      const double crossing = lastX + (x - lastX) * (static_cast<double>(lastY) / (lastY - y));
      path.point('L', nearestInteger(crossing), 0);
    }
    if (y < 0)
      path.point('L', texts[i].text.data(), texts[i].length);
    else
      path.pointOnBaseline('L', texts[i].text.data(), texts[i].xLength);
    lastX = x;
    lastY = y;
    if (endsSubpath(points, i, count)) {
      path.pointOnBaseline('L', texts[i].text.data(), texts[i].xLength);
      path.append("Z");
    }
  }
  path.append("\"/>\n");
  path.flush();
}

} // namespace zk
