#include "output/section/section_paths.h"

#include "format/integer_text.h"
#include "kernels/dispatch.h"
#include "output/section/section_time.h"

#include <algorithm>
#include <array>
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
constexpr double kRoundingShift = 0x1.8p52;
int nearestInteger(double value) {
  return static_cast<int>((value + kRoundingShift) - kRoundingShift);
}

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
// A number's text is stored whole, as many characters as its longest text,
// whatever its length: the room past the end of a path that this may take.
constexpr std::size_t kStoredPastEnd = 16;

// The room of each path: per point its own text and the most that may come
// with it (the wiggle's stroke of a lone point; the fill's crossing of the
// baseline before it and its subpath's close after it).
constexpr std::size_t kWiggleRoom = kLongestStart +
                                    2 * kSectionColumns * (kLongestPoint + kLoneStroke.size()) +
                                    kPathEnd.size() + kStoredPastEnd;
constexpr std::size_t kFillRoom =
    kLongestStart + 2 * kSectionColumns * (2 * kLongestBaselinePoint + kLongestPoint + 1) +
    kPathEnd.size() + kStoredPastEnd;

// The text of a path is written whole in memory before it goes to the file,
// through cursors and without a check of its room, which each path's buffer
// has for the longest such path; the file's writer is called once. The
// cursors are local pointers rather than members of a buffer's record: a
// member would go to memory and back after every character stored, which
// may alias it.

char *put(char *out, std::string_view part) {
  std::memcpy(out, part.data(), part.size());
  return out + part.size();
}

// "<path id="<kind><number><letter>" d="".
char *pathStart(char *out, char kind, int number, char letter) {
  out = put(out, kPathId);
  *out++ = kind;
  out = writeInteger(out, number);
  *out++ = letter;
  return put(out, kPathData);
}

// A coordinate's text, made once and stored in both paths. Where every
// coordinate of a component has at most four digits, it is a word made
// without a branch on its length; else the general text.
struct ShortCoordinate {
  ShortInteger number;
  explicit ShortCoordinate(int value) : number(shortInteger(value)) {}
  char *storeAt(char *out) const { return storeShortInteger(out, number); }
};

struct AnyCoordinate {
  std::array<char, kLongestInteger> text;
  std::size_t length;
  explicit AnyCoordinate(int value)
      : length(static_cast<std::size_t>(writeInteger(text.data(), value) - text.data())) {}
  char *storeAt(char *out) const {
    std::memcpy(out, text.data(), text.size());
    return out + length;
  }
};
static_assert(kStoredPastEnd >= 1 + sizeof(std::uint64_t) && kStoredPastEnd >= kLongestInteger,
              "a coordinate's whole store fits past a path's end");

// "<command>x y".
template <typename Coordinate>
char *point(char *out, char command, const Coordinate &x, const Coordinate &y) {
  *out = command;
  out = x.storeAt(out + 1);
  *out = ' ';
  return y.storeAt(out + 1);
}

// "<command>x 0".
template <typename Coordinate> char *pointOnBaseline(char *out, char command, const Coordinate &x) {
  *out = command;
  out = x.storeAt(out + 1);
  out[0] = ' ';
  out[1] = '0';
  return out + 2;
}

// Each subpath starts and ends on the baseline, and a line that crosses it is
// cut there, so that nothing below it is filled. The two paths are written
// side by side, each coordinate's text made once for both.
template <typename Coordinate, bool kFill>
void writePaths(TextSink &out, int number, char letter, const PathPoints &points) {
  std::array<char, kWiggleRoom> wiggle;
  std::array<char, kFillRoom> area;
  char *const wiggleText = wiggle.data();
  char *const areaText = area.data();
  char *line = pathStart(wiggleText, 't', number, letter);
  char *lobes = kFill ? pathStart(areaText, 'f', number, letter) : areaText;
  const Coordinate zero(0);
  std::size_t start = 0;
  for (std::size_t s = 0; s < points.subpaths; ++s) {
    const std::size_t end = points.subpathEnds[s];
    Coordinate x(points.x[start]);
    const Coordinate firstY(points.y[start]);
    line = point(line, 'M', x, firstY);
    // A lone point is drawn as a short level stroke through it.
    if (end - start == 1)
      line = put(line, kLoneStroke);
    if constexpr (kFill) {
      lobes = pointOnBaseline(lobes, 'M', x);
      lobes = point(lobes, 'L', x, points.y[start] < 0 ? firstY : zero);
    }
    for (std::size_t i = start + 1; i < end; ++i) {
      const int lastY = points.y[i - 1];
      const int y = points.y[i];
      if (kFill && ((lastY < 0 && y > 0) || (lastY > 0 && y < 0))) {
        // In doubles, where the differences of any two ints are exact.
        const double toY = lastY;
        const double lastX = points.x[i - 1];
        const double crossing =
            lastX + (static_cast<double>(points.x[i]) - lastX) * (toY / (toY - y));
        lobes = pointOnBaseline(lobes, 'L', Coordinate(nearestInteger(crossing)));
      }
      x = Coordinate(points.x[i]);
      const Coordinate text(y);
      line = point(line, 'L', x, text);
      if constexpr (kFill)
        lobes = point(lobes, 'L', x, y < 0 ? text : zero);
    }
    if constexpr (kFill) {
      lobes = pointOnBaseline(lobes, 'L', x);
      *lobes++ = 'Z';
    }
    start = end;
  }
  line = put(line, kPathEnd);
  writeTexts(out, {{wiggleText, static_cast<std::size_t>(line - wiggleText)}});
  if constexpr (!kFill)
    return;
  lobes = put(lobes, kPathEnd);
  writeTexts(out, {{areaText, static_cast<std::size_t>(lobes - areaText)}});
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

void writeComponentPaths(TextSink &out, bool fill, int number, char letter,
                         std::span<const ColumnExtremes> columns, const PathMapping &mapping) {
  PathPoints points;
  activeKernels().placePathPoints(columns, mapping, points);
  const auto write =
      points.allShort
          ? (fill ? writePaths<ShortCoordinate, true> : writePaths<ShortCoordinate, false>)
          : (fill ? writePaths<AnyCoordinate, true> : writePaths<AnyCoordinate, false>);
  write(out, number, letter, points);
}

} // namespace zk
