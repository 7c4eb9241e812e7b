#include "output/record_section.h"

#include "format/message_text.h"
#include "format/write_all.h"
#include "output/xml_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <utility>

namespace zk {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Path coordinates beyond this many panel heights from the baseline are cut
// to it: the panel's clip hides them anyway, the slope of what stays visible
// changes by less than a pixel, and the numbers stay small for any gain.
constexpr double kFarthestPanels = 4.0;
constexpr const char *kStrokeColour = "#1c3f7a";
constexpr const char *kFillColour = "#6a84b6";

int panelCount(const RecordSection &section) {
  return section.options.panels.count;
}

// At least three panels wide, so that the caption fits beside fewer panels.
double pictureWidth(const RecordSection &section) {
  return sectionWidth(std::max(panelCount(section), 3));
}

char panelName(char letter) {
  return static_cast<char>(letter - 'a' + 'A');
}

// The seconds every sample of a trace at `distance` moves left on the axis.
double reductionShift(const SectionOptions &options, float distance) {
  return options.reduction > 0.0 ? std::fabs(static_cast<double>(distance)) / options.reduction
                                 : 0.0;
}

// The time of sample `index` of a trace shifted by `shift`, on the axis.
// The first sample is at the start time even where a lone sample leaves the
// interval undefined (0 s over 0 steps).
double sampleTime(const OutputListing &listing, std::int32_t index, double shift) {
  const double offset = index == 0 ? 0.0 : index * static_cast<double>(listing.samplingInterval);
  return listing.startTime + offset - shift;
}

// Whether the samples are placed by their times on the axis: with a
// reduction or a time window; otherwise they span the panel as in the
// listing's own picture.
bool timed(const SectionOptions &options) {
  return options.reduction > 0.0 || options.time.given();
}

// The multiplier of a trace's amplitudes under the scale mode.
double distanceWeight(const SectionOptions &options, float distance) {
  if (options.scale != SectionScale::distance)
    return 1.0;
  return std::pow(std::fabs(static_cast<double>(distance)), options.exponent);
}

Axis listingTime(const OutputListing &listing) {
  return timeAxis(listing.startTime, listing.samplingInterval, listing.keptSamples);
}

// The time axis: the window where one is given, its open ends (or the whole
// axis without one) from the extent of the drawn samples; that extent is the
// listing's time span unless a reduction moves each trace by its own shift.
Axis timeAxisOf(const RecordSection &section) {
  const OutputListing &listing = section.listing;
  const SectionOptions &options = section.options;
  Axis extent = listingTime(listing);
  if (options.reduction > 0.0) {
    double low = kInfinity;
    double high = -kInfinity;
    for (int k = 0; k < section.traces; ++k) {
      if (section.sampleCounts[k] == 0)
        continue;
      const double shift = reductionShift(options, section.distances[k]);
      const double a = sampleTime(listing, section.firstSamples[k], shift);
      const double b =
          sampleTime(listing, section.firstSamples[k] + section.sampleCounts[k] - 1, shift);
      low = std::min({low, a, b});
      high = std::max({high, a, b});
    }
    if (low <= high)
      extent = listing.samplingInterval < 0.0f ? Axis{high, low} : Axis{low, high};
  }
  if (!options.time.given())
    return extent;
  const double low =
      std::isfinite(options.time.from) ? options.time.from : std::min(extent.from, extent.to);
  const double high =
      std::isfinite(options.time.to) ? options.time.to : std::max(extent.from, extent.to);
  return {low, high};
}

// ---------------------------------------------------------------------------
// Paths

// Where the decimated samples of one component go, in path units from the
// start of its baseline: x = offset + index × across, y = value × up, cut
// to ±limit.
struct PathMapping {
  double offset = 0.0;
  double across = 0.0;
  double up = 0.0;
  double limit = 0.0;
};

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

PathMapping mappingFor(const RecordSection &section, int k, int panel) {
  const OutputListing &listing = section.listing;
  const SectionOptions &options = section.options;
  PathMapping mapping;
  mapping.limit = kFarthestPanels * kPathUnits * section.place.panelHeight;
  const std::int32_t count = section.sampleCounts[k];
  const Axis &axis = section.time;
  if (timed(options) && axis.spans()) {
    const double span = axis.to - axis.from;
    const double shift = reductionShift(options, section.distances[k]);
    mapping.offset = (sampleTime(listing, section.firstSamples[k], shift) - axis.from) / span *
                     kPathUnits * kPanelWidth;
    // A lone sample has no step to the next one, nor an interval to make it of.
    mapping.across = count > 1 ? listing.samplingInterval / span * kPathUnits * kPanelWidth : 0.0;
  } else {
    // A single sample stands in the middle, where its time axis has its one tick.
    mapping.across = kPathUnits * kPanelWidth / std::max(count - 1, 1);
    mapping.offset = count == 1 ? kPathUnits * kPanelWidth / 2.0 : 0.0;
  }
  const double magnitude = section.magnitudes[k][panel];
  double reference = magnitude;
  double weight = distanceWeight(options, section.distances[k]);
  if (options.scale == SectionScale::trace || !std::isfinite(weight * magnitude))
    weight = 1.0; // a weight that is not finite: the trace is drawn to its own peak
  else
    reference = section.reference;
  mapping.up = reference > 0.0
                   ? -kPathUnits * section.place.amplitude * options.gain * weight / reference
                   : 0.0;
  return mapping;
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
  void text(std::string_view part) {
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
    char *const end = batch_.data() + batch_.size();
    char *out = batch_.data() + used_;
    *out++ = command;
    out = std::to_chars(out, end, x).ptr;
    // The room checked above holds both numbers; the bound keeps the compiler from doubting it.
    out = std::min(out, end - kLongestPoint / 2);
    *out++ = ' ';
    out = std::to_chars(out, end, y).ptr;
    used_ = static_cast<std::size_t>(out - batch_.data());
  }
  void start(char kind, int number, char letter) {
    std::array<char, 16> id{};
    id[0] = kind;
    char *out = std::to_chars(id.data() + 1, id.data() + id.size() - 1, number).ptr;
    *out++ = letter;
    text(R"(<path id=")");
    text({id.data(), static_cast<std::size_t>(out - id.data())});
    text(R"(" d=")");
  }

private:
  // A command, a blank and two ints of at most 11 characters.
  static constexpr std::ptrdiff_t kLongestPoint = 24;

  TextSink &sink_;
  std::array<char, 1024> batch_{};
  std::size_t used_ = 0;
};

// Calls point(x, y, first) for every point of the decimated columns, in path
// units, `first` at the start of a subpath, and end(points) after each
// subpath; a gap or a column without a finite sample ends one.
template <typename Point, typename End>
void walkPoints(std::span<const ColumnExtremes> columns, const PathMapping &mapping, Point point,
                End end) {
  int points = 0;
  const auto add = [&](std::int32_t index, float value) {
    point(pathUnit(mapping.offset + index * mapping.across, mapping.limit),
          pathUnit(value * mapping.up, mapping.limit), points++ == 0);
  };
  for (const ColumnExtremes &column : columns) {
    if (column.gap || column.lowIndex < 0) {
      if (points > 0)
        end(points);
      points = 0;
      continue;
    }
    const bool lowFirst = column.lowIndex <= column.highIndex;
    add(lowFirst ? column.lowIndex : column.highIndex, lowFirst ? column.low : column.high);
    if (column.lowIndex != column.highIndex)
      add(lowFirst ? column.highIndex : column.lowIndex, lowFirst ? column.high : column.low);
  }
  if (points > 0)
    end(points);
}

// The wiggle of one component and, with fill, the area between its positive
// lobes and the baseline: each subpath starts and ends on the baseline, and a
// line that crosses it is cut there, so that nothing below it is filled.
void writePaths(RecordSection &section, int number, char letter,
                std::span<const ColumnExtremes> columns, const PathMapping &mapping) {
  PathText path(section.file);
  path.start('t', number, letter);
  walkPoints(
      columns, mapping, [&](int x, int y, bool first) { path.point(first ? 'M' : 'L', x, y); },
      [&](int points) {
        // A lone point is drawn as a short level stroke through it.
        if (points == 1)
          path.text("m-20 0h40");
      });
  path.text("\"/>\n");
  path.flush();
  if (!section.options.fill)
    return;
  path.start('f', number, letter);
  int lastX = 0;
  int lastY = 0;
  walkPoints(
      columns, mapping,
      [&](int x, int y, bool first) {
        if (first) {
          path.point('M', x, 0);
        } else if ((lastY < 0 && y > 0) || (lastY > 0 && y < 0)) {
          const double crossing = lastX + (x - lastX) * (static_cast<double>(lastY) / (lastY - y));
          path.point('L', nearestInteger(crossing), 0);
        }
        path.point('L', x, std::min(y, 0));
        lastX = x;
        lastY = y;
      },
      [&](int) {
        path.point('L', lastX, 0);
        path.text("Z");
      });
  path.text("\"/>\n");
  path.flush();
}

// A component's decimated columns in the scratch file, behind the trace and
// panel they belong to.
struct SpoolRecord {
  std::int32_t trace = 0; // index among the traces drawn
  std::int32_t panel = 0;
  std::int32_t columns = 0;
};

void spoolWrite(RecordSection &section, const void *data, std::size_t size) {
  if (section.spoolError == 0)
    section.spoolError = writeAll(section.spool, {static_cast<const char *>(data), size});
}

// read(2) until `size` bytes are read; false at the end of the file or a failure.
bool spoolRead(RecordSection &section, void *data, std::size_t size) {
  auto *const bytes = static_cast<char *>(data);
  std::size_t done = 0;
  while (section.spoolError == 0 && done < size) {
    const ssize_t got = ::read(section.spool, bytes + done, size - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      section.spoolError = got < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return section.spoolError == 0;
}

// Writes the paths that waited for the whole section, in the order they came.
void writeSpooledPaths(RecordSection &section) {
  if (section.spoolError == 0 && ::lseek(section.spool, 0, SEEK_SET) != 0)
    section.spoolError = errno;
  for (std::size_t left = section.spooled; left > 0; --left) {
    SpoolRecord record;
    if (!spoolRead(section, &record, sizeof record))
      return;
    const std::size_t used =
        static_cast<std::size_t>(std::clamp<std::int32_t>(record.columns, 0, kSectionColumns));
    if (!spoolRead(section, section.columns.data(), used * sizeof(ColumnExtremes)))
      return;
    writePaths(section, section.numbers[record.trace], section.options.panels.letters[record.panel],
               {section.columns.data(), used}, mappingFor(section, record.trace, record.panel));
  }
}

// ---------------------------------------------------------------------------
// Writing the parts of the picture

// With options, how the traces are drawn takes a line of its own, and the
// options another, so that no line runs beyond the picture.
int captionLines(const RecordSection &section) {
  return section.options.given ? 5 : 3;
}

void writeStart(RecordSection &section) {
  const double width = pictureWidth(section);
  const double height = sectionHeight(section.place, captionLines(section));
  writeTexts(
      section.file,
      {R"(<?xml version="1.0" encoding="UTF-8"?>)"
       "\n"
       R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
       R"( version="1.1" width=")",
       coordinateText(width), R"(" height=")", coordinateText(height), R"(" viewBox="0 0 )",
       coordinateText(width), " ", coordinateText(height),
       "\">\n"
       R"(<rect width="100%" height="100%" fill="#ffffff"/>)"
       "\n<defs>\n"});
}

// One <use> per trace and path kind, moving the path of the trace's
// component from its origin to the start of its baseline.
void writeUses(RecordSection &section, char kind, char letter, double left) {
  const NumberText scale = generalText(1.0 / kPathUnits, 6);
  for (int k = 0; k < section.traces; ++k)
    writeTexts(section.file, {R"(<use xlink:href="#)",
                              {&kind, 1},
                              integerText(section.numbers[section.order[k]]),
                              {&letter, 1},
                              R"(" transform="translate()",
                              coordinateText(left),
                              " ",
                              coordinateText(section.rows[k]),
                              ") scale(",
                              scale,
                              ")\"/>\n"});
}

// Each panel's traces clipped to it: the filled lobes first, the wiggles over them.
void writeTraces(RecordSection &section) {
  TextSink &out = section.file;
  for (int c = 0; c < panelCount(section); ++c) {
    const char id = section.options.panels.letters[c];
    writeTexts(out, {R"(<clipPath id="panel-)",
                     {&id, 1},
                     R"("><rect x=")",
                     coordinateText(panelLeft(c)),
                     R"(" y=")",
                     coordinateText(kSectionTop),
                     R"(" width=")",
                     coordinateText(kPanelWidth),
                     R"(" height=")",
                     coordinateText(section.place.panelHeight),
                     "\"/></clipPath>\n"});
    if (section.options.fill) {
      writeTexts(out, {R"(<g clip-path="url(#panel-)",
                       {&id, 1},
                       R"lit()" fill=")lit",
                       kFillColour,
                       R"(" stroke="none">)",
                       "\n"});
      writeUses(section, 'f', id, panelLeft(c));
      writeTexts(out, {"</g>\n"});
    }
    writeTexts(out, {R"(<g clip-path="url(#panel-)",
                     {&id, 1},
                     R"lit()" fill="none" stroke=")lit",
                     kStrokeColour,
                     R"(" stroke-width=")",
                     coordinateText(0.8 * kPathUnits),
                     R"(" stroke-linejoin="round" stroke-linecap="round">)"
                     "\n"});
    writeUses(section, 't', id, panelLeft(c));
    writeTexts(out, {"</g>\n"});
  }
}

void writeLabel(TextSink &out, double x, double y, std::string_view anchor, std::string_view text) {
  writeTexts(out, {R"(<text x=")", coordinateText(x), R"(" y=")", coordinateText(y),
                   R"(" text-anchor=")", anchor, "\">", text, "</text>\n"});
}

void writeTick(TextSink &out, double x1, double y1, double x2, double y2) {
  writeTexts(out, {R"(<line x1=")", coordinateText(x1), R"(" y1=")", coordinateText(y1),
                   R"(" x2=")", coordinateText(x2), R"(" y2=")", coordinateText(y2), "\"/>\n"});
}

std::string text(const NumberText &number) {
  return std::string(std::string_view(number));
}

std::string timeTitle(const SectionOptions &options) {
  if (options.reduction > 0.0)
    return "t \xE2\x88\x92 |x|/" + text(shortestText(options.reduction)) + " km/s (s)";
  return "time (s)";
}

void writeFramesAndAxes(RecordSection &section, const Axis &distances) {
  TextSink &out = section.file;
  const SectionPlacement &place = section.place;
  const double bottom = kSectionTop + section.place.panelHeight;
  const AxisTicks time = ticksOf(section.time);
  const AxisTicks distance = ticksOf(distances);
  writeTexts(out, {R"(<g fill="none" stroke="#000000" stroke-width="1">)"
                   "\n"});
  for (int c = 0; c < panelCount(section); ++c) {
    writeTexts(out, {R"(<rect x=")", coordinateText(panelLeft(c)), R"(" y=")",
                     coordinateText(kSectionTop), R"(" width=")", coordinateText(kPanelWidth),
                     R"(" height=")", coordinateText(section.place.panelHeight), "\"/>\n"});
    for (int i = 0; i < time.count; ++i) {
      const double x = panelLeft(c) + time.places[i] * kPanelWidth;
      writeTick(out, x, bottom, x, bottom + 5.0);
    }
    for (int i = 0; i < distance.count; ++i) {
      const double y = place.top + distance.places[i] * (place.bottom - place.top);
      writeTick(out, panelLeft(c) - 5.0, y, panelLeft(c), y);
    }
  }
  writeTexts(out, {"</g>\n"
                   R"(<g font-family="sans-serif" font-size="10" fill="#000000">)"
                   "\n"});
  const int labelEvery = labelStride(time, kPanelWidth);
  const std::string title = timeTitle(section.options);
  for (int c = 0; c < panelCount(section); ++c) {
    for (int i = 0; i < time.count; i += labelEvery)
      writeLabel(out, panelLeft(c) + time.places[i] * kPanelWidth, bottom + 16.0, "middle",
                 time.labels[i]);
    writeLabel(out, panelLeft(c) + kPanelWidth / 2.0, bottom + 32.0, "middle", xmlText(title));
  }
  for (int i = 0; i < distance.count; ++i) {
    const double y = place.top + distance.places[i] * (place.bottom - place.top);
    writeLabel(out, kSectionLeft - 8.0, y + 3.5, "end", distance.labels[i]);
  }
  writeTexts(out, {R"(<text transform="translate(20 )",
                   coordinateText(kSectionTop + section.place.panelHeight / 2.0),
                   R"x() rotate(-90)" text-anchor="middle">distance (km)</text>)x"
                   "\n</g>\n"});
}

// Distance and azimuth beside the last panel, for each trace whose baseline
// is far enough below the last one labelled.
void writeTraceLabels(RecordSection &section) {
  TextSink &out = section.file;
  writeTexts(out, {R"(<g font-family="sans-serif" font-size="9" fill="#333333">)"
                   "\n"});
  double lastLabelled = -std::numeric_limits<double>::infinity();
  const double x = panelLeft(panelCount(section) - 1) + kPanelWidth + 6.0;
  for (int k = 0; k < section.traces; ++k) {
    const double y = section.rows[k];
    if (y - lastLabelled < kLabelSpacing)
      continue;
    lastLabelled = y;
    const int trace = section.order[k];
    writeTexts(out, {R"(<text x=")", coordinateText(x), R"(" y=")", coordinateText(y + 3.0), "\">",
                     shortestText(section.distances[trace]), " km, ",
                     shortestText(section.azimuths[trace]), "&#176;</text>\n"});
  }
  writeTexts(out, {"</g>\n"});
}

std::string parameterText(const OutputListing &listing) {
  std::string text =
      "Runstring parameters: baseline count " + std::to_string(listing.baselineCount) +
      (listing.baselineCount > 0 ? "" : " (no trend removal)") + ", sample limit " +
      std::to_string(listing.sampleLimit) + (listing.sampleLimit > 0 ? "" : " (none)");
  return text + ".";
}

std::string counted(std::int64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "from A to B" with the unit, an end left out said so.
std::string windowText(const SectionWindow &window, std::string_view unit) {
  std::string text;
  if (!std::isfinite(window.from))
    text.append("up to ");
  else
    text.append(shortestText(window.from)).append(" ").append(unit);
  if (!std::isfinite(window.to))
    return "from " + text;
  if (std::isfinite(window.from))
    text.append(" to ");
  return text.append(shortestText(window.to)).append(" ").append(unit);
}

// How the traces are drawn: their scale, the gain and the fill.
std::string drawingText(const SectionOptions &options) {
  std::string text;
  switch (options.scale) {
  case SectionScale::trace:
    text += "each trace is scaled to its own largest absolute value";
    break;
  case SectionScale::section:
    text += "one scale for the whole picture, traces and components compare";
    break;
  case SectionScale::distance:
    text += "each trace multiplied by |x|^" + zk::text(shortestText(options.exponent)) +
            " (x in km), then one scale for the whole picture";
    break;
  }
  if (options.gain != 1.0)
    text +=
        ", amplitudes \xC3\x97" + zk::text(shortestText(options.gain)) + " and cut at the panel";
  if (options.fill)
    text += "; the positive lobes are filled";
  return text;
}

constexpr std::string_view kKeptSamplesText =
    "The kept samples after trend removal, as the trace files hold them; ";
constexpr std::string_view kGapsText = "samples that are not finite leave gaps.";

// The panels, reduction and windows, where any option asked for them.
std::string optionsText(const RecordSection &section) {
  const SectionOptions &options = section.options;
  std::string text = "Panels ";
  for (int c = 0; c < panelCount(section); ++c) {
    text += c == 0 ? "" : c + 1 == panelCount(section) ? " and " : ", ";
    text += panelName(options.panels.letters[c]);
  }
  if (options.panels.holds('r') || options.panels.holds('t'))
    text += " (R away from the source, T 90\xC2\xB0 clockwise from R)";
  text += ".";
  if (options.reduction > 0.0) {
    text += " Time reduced by |x|/" + zk::text(shortestText(options.reduction)) + " km/s";
    if (section.unreduced > 0)
      text += ", but for " + counted(section.unreduced, "trace") + " too far to reduce, which " +
              (section.unreduced == 1 ? "is" : "are") + " not drawn";
    text += ".";
  }
  if (options.time.given())
    text += " Time window " + windowText(options.time, "s") + ".";
  if (options.distance.given()) {
    text += " Distance window " + windowText(options.distance, "km") + ": ";
    text += section.traces == 0
                ? "no trace lies within it, the panels are empty."
                : counted(section.traces, "trace") + " of " + std::to_string(section.begun) + ".";
  }
  return text;
}

void writeHeadingAndCaption(RecordSection &section, int offset) {
  TextSink &out = section.file;
  writeTexts(out, {R"(<g font-family="sans-serif" fill="#000000">)"
                   "\n"
                   R"(<text x=")",
                   coordinateText(kSectionLeft), R"(" y="30" font-size="15" font-weight="bold">)",
                   xmlText(section.title), "</text>\n"});
  for (int c = 0; c < panelCount(section); ++c) {
    const char name = panelName(section.options.panels.letters[c]);
    writeTexts(out, {R"(<text x=")", coordinateText(panelLeft(c) + kPanelWidth / 2.0), R"(" y=")",
                     coordinateText(kSectionTop - 9.0),
                     R"(" font-size="13" font-weight="bold" text-anchor="middle">)",
                     std::string_view(&name, 1), "</text>\n"});
  }
  const Axis time = listingTime(section.listing);
  const std::string drawing = drawingText(section.options);
  const std::string parameters = parameterText(section.listing) + " " +
                                 counted(section.begun, "trace") + " of " +
                                 counted(section.listing.keptSamples, "sample") + ", time " +
                                 text(shortestText(static_cast<float>(time.from))) + " s to " +
                                 text(shortestText(static_cast<float>(time.to))) + " s.";
  const std::string placement =
      (offset > 0
           ? counted(offset, "trace") + " at the same or nearly the same distance as " +
                 "another " + (offset == 1 ? "is" : "are") + " offset vertically to stay apart. "
           : std::string()) +
      "Labels give distance and azimuth where there is room.";
  std::string lines[5];
  if (section.options.given) {
    std::string sentence = drawing;
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    lines[0] = std::string(kKeptSamplesText) + std::string(kGapsText);
    lines[1] = sentence + ".";
    lines[2] = parameters;
    lines[3] = optionsText(section);
    lines[4] = placement;
  } else {
    lines[0] = std::string(kKeptSamplesText) + drawing + ", " + std::string(kGapsText);
    lines[1] = parameters;
    lines[2] = placement;
  }
  const double first = kSectionTop + section.place.panelHeight + kBelowPanels + kCaptionLine;
  for (int i = 0; i < captionLines(section); ++i)
    writeTexts(out, {R"(<text x="12" y=")", coordinateText(first + i * kCaptionLine),
                     R"(" font-size="11">)", xmlText(lines[i]), "</text>\n"});
  writeTexts(out, {"</g>\n"});
}

} // namespace

bool openRecordSection(RecordSection &section, const char *path, const SectionOptions &options,
                       const ProtectedFiles &protectedFiles, std::string &failure) {
  section.path = path;
  section.options = options;
  // One amplitude scale needs every trace's peak, a reduced axis without both
  // ends of a window every trace's shift, and the traces' height in a
  // distance window how many it holds.
  section.wholeSection = options.scale != SectionScale::trace || options.distance.given() ||
                         (options.reduction > 0.0 &&
                          !(std::isfinite(options.time.from) && std::isfinite(options.time.to)));
  if (section.wholeSection) {
    // An unnamed file in the temporary directory: nothing is left behind, even
    // when the run is killed. It comes first, so that a temporary directory
    // that cannot hold it leaves even the picture's file untouched.
    const char *directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0')
      directory = "/tmp";
    section.spool = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (section.spool < 0) {
      failure = systemFailure(quoted(section.path) + ": its scratch file in " + quoted(directory),
                              "create", errno);
      return false;
    }
    section.spooled = 0;
  }
  OutputFile file;
  if (!openOutputFile(AT_FDCWD, path, quoted(path), "the record section would replace it",
                      Emptying::WhenOpened, protectedFiles, file, failure))
    return false;
  section.file = TextSink{file.descriptor, section.buffer};
  return true;
}

void beginRecordSection(RecordSection &section, const OutputListing &listing) {
  section.title = listing.title;
  while (!section.title.empty() && section.title.back() == ' ')
    section.title.pop_back();
  section.listing = listing;
  section.listing.title = section.title;
  section.listing.keptSamples = std::max(listing.keptSamples, 0);
  section.place = placementFor(listing.traceCount);
  section.begun = 0;
  section.traces = 0;
  section.unreduced = 0;
  if (!section.wholeSection)
    section.time = timeAxisOf(section);
  writeStart(section);
}

void addSectionTrace(RecordSection &section, const SectionTrace &trace) {
  ++section.begun;
  const SectionOptions &options = section.options;
  const bool inWindow = !options.distance.given() || (trace.distance >= options.distance.from &&
                                                      trace.distance <= options.distance.to);
  // A distance that reads as infinite would move the trace to minus infinity
  // and take the axis with it.
  const bool reducible = std::isfinite(reductionShift(options, trace.distance));
  if (inWindow && !reducible)
    ++section.unreduced;
  section.latestDrawn = section.traces < kMaxTraces && inWindow && reducible;
  if (!section.latestDrawn)
    return;
  const int k = section.traces++;
  section.numbers[k] = section.begun;
  section.distances[k] = trace.distance;
  section.azimuths[k] = trace.azimuth;
  section.magnitudes[k].fill(0.0f);
  const std::int32_t kept = section.listing.keptSamples;
  section.firstSamples[k] = 0;
  section.sampleCounts[k] = kept;
  if (!options.time.given())
    return;
  // The samples whose time lies in the window: one run, as the times are
  // monotonic, found from both ends.
  const double shift = reductionShift(options, trace.distance);
  const auto inside = [&](std::int32_t i) {
    const double t = sampleTime(section.listing, i, shift);
    return t >= options.time.from && t <= options.time.to;
  };
  std::int32_t first = 0;
  while (first < kept && !inside(first))
    ++first;
  std::int32_t last = kept - 1;
  while (last > first && !inside(last))
    --last;
  section.firstSamples[k] = first < kept ? first : 0;
  section.sampleCounts[k] = first < kept ? last - first + 1 : 0;
}

void drawSectionComponent(RecordSection &section, char letter, std::span<const float> samples) {
  const std::string_view panels = section.options.panels.text();
  const std::size_t panel = panels.find(letter);
  if (!section.latestDrawn || panel == std::string_view::npos)
    return;
  const int k = section.traces - 1;
  const std::size_t first = static_cast<std::size_t>(section.firstSamples[k]);
  const std::size_t count = static_cast<std::size_t>(section.sampleCounts[k]);
  const std::span<const float> visible =
      first < samples.size() ? samples.subspan(first, std::min(count, samples.size() - first))
                             : std::span<const float>();
  const std::size_t used = decimateToColumns(visible, section.columns);
  const std::span<const ColumnExtremes> columns(section.columns.data(), used);
  section.magnitudes[k][panel] = largestMagnitude(columns);
  if (!section.wholeSection) {
    writePaths(section, section.numbers[k], letter, columns,
               mappingFor(section, k, static_cast<int>(panel)));
    return;
  }
  const SpoolRecord record{k, static_cast<std::int32_t>(panel), static_cast<std::int32_t>(used)};
  spoolWrite(section, &record, sizeof record);
  spoolWrite(section, columns.data(), columns.size_bytes());
  ++section.spooled;
}

bool finishRecordSection(RecordSection &section, std::string &failure) {
  if (section.wholeSection) {
    section.place = placementFor(section.listing.traceCount, section.traces);
    section.time = timeAxisOf(section);
    section.reference = 0.0;
    for (int k = 0; k < section.traces; ++k) {
      const double weight = distanceWeight(section.options, section.distances[k]);
      for (const float magnitude : section.magnitudes[k])
        if (std::isfinite(weight * magnitude))
          section.reference = std::max(section.reference, weight * magnitude);
    }
    writeSpooledPaths(section);
    if (section.spoolError != 0) {
      failure =
          systemFailure(quoted(section.path) + ": its scratch file", "use", section.spoolError);
      return false;
    }
    ::close(std::exchange(section.spool, -1));
  }
  writeTexts(section.file, {"</defs>\n"});
  const std::span<const float> distances(section.distances.data(),
                                         static_cast<std::size_t>(section.traces));
  Axis distanceRange = distanceAxis(distances);
  if (std::isfinite(section.options.distance.from))
    distanceRange.from = section.options.distance.from;
  if (std::isfinite(section.options.distance.to))
    distanceRange.to = section.options.distance.to;
  const int offset = placeRows(distances, distanceRange, section.place, section.order, section.rows,
                               section.blocks);
  writeTraces(section);
  writeFramesAndAxes(section, distanceRange);
  writeTraceLabels(section);
  writeHeadingAndCaption(section, offset);
  writeTexts(section.file, {"</svg>\n"});
  if (!closeSink(section.file)) {
    failure = systemFailure(quoted(section.path), "write", section.file.error);
    return false;
  }
  return true;
}

void abandonRecordSection(RecordSection &section) {
  if (section.file.descriptor >= 0)
    closeSink(section.file);
  if (section.spool >= 0)
    ::close(std::exchange(section.spool, -1));
}

} // namespace zk
