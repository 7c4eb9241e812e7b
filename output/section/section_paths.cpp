#include "output/section/section_paths.h"

#include "format/integer_text.h"
#include "output/section/section_time.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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
constexpr double kRoundingShift = 0x1.8p52;
int nearestInteger(double value) {
  return static_cast<int>((value + kRoundingShift) - kRoundingShift);
}

// Where a point's "x y" lies in the text of the wiggle, and the length of
// its x: the fill draws the same points, mostly, and copies their text from
// there, so that each number is written once.
struct PointPlace {
  std::uint16_t offset;
  std::uint8_t xLength;
  std::uint8_t length;
};

// "<command>x y", and "<command>x 0" on the baseline.
constexpr std::size_t kLongestPoint = 2 + 2 * kLongestInteger;
constexpr std::size_t kLongestBaselinePoint = 3 + kLongestInteger;
// "<path id="<kind><number><letter>" d="".
constexpr std::string_view kPathId = "<path id=\"";
constexpr std::string_view kPathData = "\" d=\"";
constexpr std::size_t kLongestStart = kPathId.size() + 2 + kLongestInteger + kPathData.size();
// A lone point of the wiggle is followed by its level stroke.
constexpr std::string_view kLoneStroke = "m-20 0h40";
// The end of a path.
constexpr std::string_view kPathEnd = "\"/>\n";

// The text of one path, whole in memory before it goes to the file: it is
// written without a check of its room, which `kRoom` has for the longest such
// path (and for a copy of kLongestPoint - 1 characters at its end), and the
// file's writer is called once.
template <std::size_t kRoom> class PathText {
public:
  PathText(char kind, int number, char letter) {
    append(kPathId);
    text_[used_++] = kind;
    used_ = static_cast<std::size_t>(writeInteger(text_.data() + used_, number) - text_.data());
    text_[used_++] = letter;
    append(kPathData);
  }
  void append(std::string_view part) {
    std::memcpy(text_.data() + used_, part.data(), part.size());
    used_ += part.size();
  }
  // "<command>x y", and where its "x y" lies.
  PointPlace point(char command, int x, int y) {
    char *start = text_.data() + used_;
    *start = command;
    char *out = writeInteger(start + 1, x);
    const auto xLength = static_cast<std::uint8_t>(out - start - 1);
    *out++ = ' ';
    out = writeInteger(out, y);
    const PointPlace place{static_cast<std::uint16_t>(used_ + 1), xLength,
                           static_cast<std::uint8_t>(out - start - 1)};
    used_ = static_cast<std::size_t>(out - text_.data());
    return place;
  }
  // "<command>" and a point's text of `length` characters, copied whole
  // from `text` (which has kLongestPoint - 1 characters of room) whatever
  // its length.
  void point(char command, const char *text, std::size_t length) {
    text_[used_] = command;
    std::memcpy(text_.data() + used_ + 1, text, kLongestPoint - 1);
    used_ += 1 + length;
  }
  // "<command>x 0" for a point's text whose x has `xLength` characters: the
  // whole text is copied and its y written over.
  void pointOnBaseline(char command, const char *text, std::size_t xLength) {
    point(command, text, xLength);
    text_[used_++] = ' ';
    text_[used_++] = '0';
  }
  // "L" and a point's text where it lies above the baseline, or else "Lx 0":
  // the whole text is copied, the character after its x's blank chosen
  // and the length, without a branch on the choice, which follows the line
  // across the baseline.
  void pointAboveOrOnBaseline(const char *text, PointPlace place, bool above) {
    const std::size_t yAt = used_ + 2 + place.xLength;
    point('L', text, above ? place.length : place.xLength + 2u);
    text_[yAt] = above ? text_[yAt] : '0';
  }
  const char *data() const { return text_.data(); }
  void writeTo(TextSink &sink) {
    append(kPathEnd);
    writeTexts(sink, {{text_.data(), used_}});
  }

private:
  std::array<char, kRoom> text_;
  std::size_t used_ = 0;
};

// The room of each path: per point its own text and the most that may come
// with it (the wiggle's stroke of a lone point; the fill's crossing of the
// baseline before it and its subpath's close after it).
constexpr std::size_t kWiggleRoom =
    kLongestStart + 2 * kSectionColumns * (kLongestPoint + kLoneStroke.size()) + kPathEnd.size();
constexpr std::size_t kFillRoom =
    kLongestStart + 2 * kSectionColumns * (2 * kLongestBaselinePoint + kLongestPoint + 1) +
    kPathEnd.size() + kLongestPoint;
static_assert(kWiggleRoom <= std::numeric_limits<decltype(PointPlace::offset)>::max(),
              "a point's place in the wiggle's text fits its offset");

// A point of the path in path units; `first` starts a subpath. (No member
// initializers: a component's array is filled before it is read.)
struct PathPoint {
  int x;
  int y;
  bool first;
};

// Up to two points a column: where its extremes lie, in the order of time.
using PathPoints = std::array<PathPoint, 2 * kSectionColumns>;

// The path units of both extremes of every column, drawn or not, the
// column's two in the two lanes of a vector: without a branch, so that the
// doubles work of one column waits neither on the others nor on a
// mispredicted choice of which extreme comes first; that choice is made
// afterwards, on the integers.
struct ColumnUnits {
  std::array<std::array<int, 2>, kSectionColumns> x; // of low, high
  std::array<std::array<int, 2>, kSectionColumns> y;
};

void columnUnits(std::span<const ColumnExtremes> columns, const PathMapping &mapping,
                 ColumnUnits &units) {
  using Doubles = double __attribute__((vector_size(16)));
  using Ints = std::int32_t __attribute__((vector_size(8)));
  using Floats = float __attribute__((vector_size(8)));
  const Doubles limit = {mapping.limit, mapping.limit};
  const Doubles zero = {0.0, 0.0};
  const auto unit = [&](Doubles value) {
    // NaN fails every comparison and is 0. The rounding is nearestInteger's.
    const Doubles cut = value > limit    ? limit
                        : value < -limit ? -limit
                        : value == value ? value
                                         : zero;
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
    const std::size_t earlier = lowFirst ? 0 : 1;
    points[used] = {units.x[c][earlier], units.y[c][earlier], first};
    points[used + 1] = {units.x[c][1 - earlier], units.y[c][1 - earlier], false};
    used += column.lowIndex != column.highIndex ? 2 : 1;
    first = false;
  }
  return used;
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
  std::array<PointPlace, 2 * kSectionColumns> places;
  PathText<kWiggleRoom> wiggle('t', number, letter);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [x, y, first] = points[i];
    places[i] = wiggle.point(first ? 'M' : 'L', x, y);
    // A lone point is drawn as a short level stroke through it.
    if (first && endsSubpath(points, i, count))
      wiggle.append(kLoneStroke);
  }
  wiggle.writeTo(out);
  if (!fill)
    return;
  PathText<kFillRoom> path('f', number, letter);
  int lastX = 0;
  int lastY = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [x, y, first] = points[i];
    const char *text = wiggle.data() + places[i].offset;
    if (first) {
      path.pointOnBaseline('M', text, places[i].xLength);
    } else if ((lastY < 0 && y > 0) || (lastY > 0 && y < 0)) {
      // In doubles, where the differences of any two ints are exact.
      const double toY = lastY;
      const double crossing = lastX + (static_cast<double>(x) - lastX) * (toY / (toY - y));
      path.point('L', nearestInteger(crossing), 0);
    }
    path.pointAboveOrOnBaseline(text, places[i], y < 0);
    lastX = x;
    lastY = y;
    if (endsSubpath(points, i, count)) {
      path.pointOnBaseline('L', text, places[i].xLength);
      path.append("Z");
    }
  }
  path.writeTo(out);
}

} // namespace zk
