#include "output/record_section.h"

#include "format/message_text.h"
#include "output/plot_parameter_files.h"
#include "output/xml_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace zk {
namespace {

// The picture's layout in pixels: a margin for the distance axis, three
// panels with gaps between them, and room for the trace labels on the right.
constexpr double kLeft = 84.0;
constexpr double kPanelWidth = static_cast<double>(kSectionColumns);
constexpr double kPanelGap = 30.0;
constexpr double kLabelRoom = 124.0;
constexpr double kTop = 64.0;
constexpr double kWidth = kLeft + 3.0 * kPanelWidth + 2.0 * kPanelGap + kLabelRoom;
constexpr double kBelowPanels = 44.0; // time ticks, their labels, the axis title
constexpr double kCaptionLine = 16.0;
constexpr int kCaptionLines = 3;
constexpr double kLabelSpacing = 10.0;  // the least room between two trace labels
constexpr double kPathUnits = 10.0;     // path coordinates in tenths of a pixel
constexpr double kCharacterWidth = 6.0; // about, of a digit of the 10-pixel labels
constexpr char kComponentNames[] = {'E', 'N', 'Z'};

// A number's text, for the full expression that writes it.
struct NumberText {
  std::array<char, 48> chars;
  std::size_t size = 0;
  operator std::string_view() const { return {chars.data(), size}; }
};

NumberText generalNumber(double value, int precision) {
  NumberText text;
  const auto result = std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value,
                                    std::chars_format::general, precision);
  text.size = static_cast<std::size_t>(result.ptr - text.chars.data());
  return text;
}

// A coordinate: at most two decimals, without trailing zeros.
NumberText coordinate(double value) {
  if (!(std::fabs(value) < 1e12))
    return generalNumber(std::isfinite(value) ? value : 0.0, 6);
  NumberText text;
  char *const first = text.chars.data();
  char *last =
      std::to_chars(first, first + text.chars.size(), value + 0.0, std::chars_format::fixed, 2).ptr;
  while (last[-1] == '0')
    --last;
  if (last[-1] == '.')
    --last;
  text.size = static_cast<std::size_t>(last - first);
  if (std::string_view(text) == "-0")
    return coordinate(0.0);
  return text;
}

// A value read from the listing, as short as it reads back.
NumberText shortest(float value) {
  NumberText text;
  const auto result =
      std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value);
  text.size = static_cast<std::size_t>(result.ptr - text.chars.data());
  return text;
}

NumberText integer(std::int64_t value) {
  NumberText text;
  const auto result =
      std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value);
  text.size = static_cast<std::size_t>(result.ptr - text.chars.data());
  return text;
}

void put(TextSink &sink, std::string_view text) {
  while (!text.empty()) {
    const std::size_t size = std::min(text.size(), sink.buffer.size());
    std::memcpy(reserveText(sink, size), text.data(), size);
    text.remove_prefix(size);
  }
}

void put(TextSink &sink, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    put(sink, text);
}

double panelLeft(int component) {
  return kLeft + component * (kPanelWidth + kPanelGap);
}

// ---------------------------------------------------------------------------
// Ticks

struct Axis {
  double from = 0.0; // value at the start of the axis
  double to = 0.0;   // value at its end
  bool spans() const { return std::isfinite(to - from) && to != from; }
};

constexpr int kMostTicks = 21;

// The ticks of an axis, each with its place from 0 to 1 along it and its
// label: round values (1, 2 or 5 times a power of ten), about five, labelled
// with the digits that tell neighbours apart, whole numbers below 1e17 without
// exponent; the start alone, in the middle, as it reads, when the axis has no
// length; none without a finite start.
struct AxisTicks {
  int count = 0;
  std::array<double, kMostTicks> places;
  std::array<NumberText, kMostTicks> labels;
  std::size_t widestLabel = 0;
};

AxisTicks ticksOf(const Axis &axis) {
  AxisTicks ticks;
  const auto add = [&](double place, const NumberText &label) {
    ticks.places[ticks.count] = place;
    ticks.labels[ticks.count++] = label;
    ticks.widestLabel = std::max(ticks.widestLabel, label.size);
  };
  if (!axis.spans()) {
    if (std::isfinite(axis.from))
      add(0.5, shortest(static_cast<float>(axis.from)));
    return ticks;
  }
  const double low = std::min(axis.from, axis.to);
  const double high = std::max(axis.from, axis.to);
  const double raw = (high - low) / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / power;
  const double step = (scaled < 1.5 ? 1.0 : scaled < 3.5 ? 2.0 : scaled < 7.5 ? 5.0 : 10.0) * power;
  const double first = std::ceil(low / step);
  const double last = std::floor(high / step);
  // Far from zero a step can be lost in the rounding of its multiples, and a
  // tiny span can make the step underflow: no ticks then.
  if (!(step > 0.0) || !(last >= first) || !(last - first < kMostTicks))
    return ticks;
  const int lastDigit = static_cast<int>(std::floor(std::log10(step)));
  for (int i = 0; i <= static_cast<int>(last - first); ++i) {
    const double value = (first + i) * step + 0.0; // no "-0"
    const int firstDigit =
        static_cast<int>(std::floor(std::log10(std::max(std::fabs(value), step))));
    const double place = (value - axis.from) / (axis.to - axis.from);
    if (place >= 0.0 && place <= 1.0)
      add(place, generalNumber(
                     value, std::clamp(std::max(firstDigit - lastDigit, firstDigit) + 1, 1, 17)));
  }
  return ticks;
}

// ---------------------------------------------------------------------------
// Vertical placement

SectionPlacement placementFor(std::int32_t traces) {
  SectionPlacement place;
  place.panelHeight = std::clamp(24.0 * traces, 240.0, 1440.0);
  place.amplitude = std::clamp(0.75 * place.panelHeight / (std::max(traces, 0) + 1.0), 2.0, 60.0);
  // A few pixels more than the amplitude keep the outer traces off the frame.
  place.top = kTop + place.amplitude + 4.0;
  place.bottom = kTop + place.panelHeight - place.amplitude - 4.0;
  if (traces > 1)
    place.separation = std::min((place.bottom - place.top) / (traces - 1), 0.6 * place.amplitude);
  return place;
}

// Non-finite distances sort after all others (minus infinity before them).
int distanceRank(float distance) {
  if (std::isfinite(distance))
    return 1;
  return distance < 0 ? 0 : 2;
}

// The range of the finite distances; without any, an Axis of NaN, which has no ticks.
Axis distanceAxis(const RecordSection &section) {
  Axis axis{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int i = 0; i < section.traces; ++i)
    if (std::isfinite(section.trace[i].distance)) {
      axis.from = std::min<double>(axis.from, section.trace[i].distance);
      axis.to = std::max<double>(axis.to, section.trace[i].distance);
    }
  if (axis.from > axis.to) // no ticks at all
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  return axis;
}

// The baseline a distance asks for: its place on the axis; the middle of an
// axis without length; an end for an infinite or undefined distance.
double idealRow(const Axis &axis, const SectionPlacement &place, float distance) {
  switch (distanceRank(distance)) {
  case 0:
    return place.top;
  case 2:
    return place.bottom;
  }
  if (!axis.spans())
    return (place.top + place.bottom) / 2.0;
  return place.top + (distance - axis.from) / (axis.to - axis.from) * (place.bottom - place.top);
}

// Orders the traces by distance and spreads their baselines; returns how many
// are offset from their distance's place by more than half a pixel.
int placeTraces(RecordSection &section, const Axis &axis, const SectionPlacement &place) {
  const int traces = section.traces;
  for (int i = 0; i < traces; ++i)
    section.order[i] = i;
  const auto key = [&](int i) {
    const float d = section.trace[i].distance;
    return std::tuple(distanceRank(d), std::isfinite(d) ? d : 0.0f, i);
  };
  std::sort(section.order.begin(), section.order.begin() + traces,
            [&](int a, int b) { return key(a) < key(b); });
  for (int k = 0; k < traces; ++k)
    section.rows[k] = idealRow(axis, place, section.trace[section.order[k]].distance);
  spreadRows({section.rows.data(), static_cast<std::size_t>(traces)}, place.separation, place.top,
             place.bottom, section.blocks);
  int offset = 0;
  for (int k = 0; k < traces; ++k)
    if (std::fabs(section.rows[k] -
                  idealRow(axis, place, section.trace[section.order[k]].distance)) > 0.5)
      ++offset;
  return offset;
}

// ---------------------------------------------------------------------------
// Writing the parts of the picture

void writeStart(RecordSection &section) {
  const double height =
      kTop + section.place.panelHeight + kBelowPanels + kCaptionLines * kCaptionLine + 12.0;
  put(section.file,
      {R"(<?xml version="1.0" encoding="UTF-8"?>)"
       "\n"
       R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
       R"( version="1.1" width=")",
       coordinate(kWidth), R"(" height=")", coordinate(height), R"(" viewBox="0 0 )",
       coordinate(kWidth), " ", coordinate(height),
       "\">\n"
       R"(<rect width="100%" height="100%" fill="#ffffff"/>)"
       "\n<defs>\n"});
}

// One <use> per trace in each panel, clipped to the panel, moves the path of
// the trace's component from its origin to the start of its baseline.
void writeTraces(RecordSection &section) {
  TextSink &out = section.file;
  const NumberText scale = generalNumber(1.0 / kPathUnits, 6);
  for (int c = 0; c < 3; ++c) {
    const char id = kComponentLetters[c];
    put(out, {R"(<clipPath id="panel-)",
              {&id, 1},
              R"("><rect x=")",
              coordinate(panelLeft(c)),
              R"(" y=")",
              coordinate(kTop),
              R"(" width=")",
              coordinate(kPanelWidth),
              R"(" height=")",
              coordinate(section.place.panelHeight),
              "\"/></clipPath>\n"});
    put(out, {R"(<g clip-path="url(#panel-)",
              {&id, 1},
              R"lit()" fill="none" stroke="#1c3f7a" stroke-width=")lit",
              coordinate(0.8 * kPathUnits),
              R"(" stroke-linejoin="round" stroke-linecap="round">)"
              "\n"});
    for (int k = 0; k < section.traces; ++k)
      put(out, {R"(<use xlink:href="#t)",
                integer(section.order[k] + 1),
                {&id, 1},
                R"(" transform="translate()",
                coordinate(panelLeft(c)),
                " ",
                coordinate(section.rows[k]),
                ") scale(",
                scale,
                ")\"/>\n"});
    put(out, "</g>\n");
  }
}

void writeText(TextSink &out, double x, double y, std::string_view anchor, std::string_view text) {
  put(out, {R"(<text x=")", coordinate(x), R"(" y=")", coordinate(y), R"(" text-anchor=")", anchor,
            "\">", text, "</text>\n"});
}

void writeTick(TextSink &out, double x1, double y1, double x2, double y2) {
  put(out, {R"(<line x1=")", coordinate(x1), R"(" y1=")", coordinate(y1), R"(" x2=")",
            coordinate(x2), R"(" y2=")", coordinate(y2), "\"/>\n"});
}

Axis timeAxis(const SectionListing &listing) {
  const double start = listing.startTime;
  if (listing.keptSamples <= 1)
    return {start, start};
  return {start, start + (listing.keptSamples - 1.0) * listing.samplingInterval};
}

void writeFramesAndAxes(RecordSection &section, const Axis &distances) {
  TextSink &out = section.file;
  const SectionPlacement &place = section.place;
  const double bottom = kTop + section.place.panelHeight;
  const AxisTicks time = ticksOf(timeAxis(section.listing));
  const AxisTicks distance = ticksOf(distances);
  put(out, R"(<g fill="none" stroke="#000000" stroke-width="1">)"
           "\n");
  for (int c = 0; c < 3; ++c) {
    put(out, {R"(<rect x=")", coordinate(panelLeft(c)), R"(" y=")", coordinate(kTop),
              R"(" width=")", coordinate(kPanelWidth), R"(" height=")",
              coordinate(section.place.panelHeight), "\"/>\n"});
    for (int i = 0; i < time.count; ++i) {
      const double x = panelLeft(c) + time.places[i] * kPanelWidth;
      writeTick(out, x, bottom, x, bottom + 5.0);
    }
    for (int i = 0; i < distance.count; ++i) {
      const double y = place.top + distance.places[i] * (place.bottom - place.top);
      writeTick(out, panelLeft(c) - 5.0, y, panelLeft(c), y);
    }
  }
  put(out, "</g>\n"
           R"(<g font-family="sans-serif" font-size="10" fill="#000000">)"
           "\n");
  // Labels too wide for the room between two ticks go on every second or third one.
  // (A time axis may run backwards: the sampling interval can be negative.)
  const double tickRoom =
      time.count > 1 ? std::fabs(time.places[1] - time.places[0]) * kPanelWidth : kPanelWidth;
  int labelEvery = 1;
  while (labelEvery < time.count &&
         labelEvery * tickRoom < kCharacterWidth * time.widestLabel + 8.0)
    ++labelEvery;
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < time.count; i += labelEvery)
      writeText(out, panelLeft(c) + time.places[i] * kPanelWidth, bottom + 16.0, "middle",
                time.labels[i]);
    writeText(out, panelLeft(c) + kPanelWidth / 2.0, bottom + 32.0, "middle", "time (s)");
  }
  for (int i = 0; i < distance.count; ++i) {
    const double y = place.top + distance.places[i] * (place.bottom - place.top);
    writeText(out, kLeft - 8.0, y + 3.5, "end", distance.labels[i]);
  }
  put(out, {R"(<text transform="translate(20 )", coordinate(kTop + section.place.panelHeight / 2.0),
            R"x() rotate(-90)" text-anchor="middle">distance (km)</text>)x"
            "\n</g>\n"});
}

// Distance and azimuth beside the Z panel, for each trace whose baseline is
// far enough below the last one labelled.
void writeTraceLabels(RecordSection &section) {
  TextSink &out = section.file;
  put(out, R"(<g font-family="sans-serif" font-size="9" fill="#333333">)"
           "\n");
  double lastLabelled = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < section.traces; ++k) {
    const double y = section.rows[k];
    if (y - lastLabelled < kLabelSpacing)
      continue;
    lastLabelled = y;
    const SectionTrace &trace = section.trace[section.order[k]];
    put(out, {R"(<text x=")", coordinate(panelLeft(2) + kPanelWidth + 6.0), R"(" y=")",
              coordinate(y + 3.0), "\">", shortest(trace.distance), " km, ",
              shortest(trace.azimuth), "&#176;</text>\n"});
  }
  put(out, "</g>\n");
}

std::string parameterText(const SectionListing &listing) {
  std::string text =
      "Runstring parameters: baseline count " + std::to_string(listing.baselineCount) +
      (listing.baselineCount > 0 ? "" : " (no trend removal)") + ", sample limit " +
      std::to_string(listing.sampleLimit) + (listing.sampleLimit > 0 ? "" : " (none)");
  return text + ".";
}

void writeHeadingAndCaption(RecordSection &section, int offset) {
  TextSink &out = section.file;
  put(out, {R"(<g font-family="sans-serif" fill="#000000">)"
            "\n"
            R"(<text x=")",
            coordinate(kLeft), R"(" y="30" font-size="15" font-weight="bold">)",
            xmlText(section.title), "</text>\n"});
  for (int c = 0; c < 3; ++c)
    put(out,
        {R"(<text x=")", coordinate(panelLeft(c) + kPanelWidth / 2.0), R"(" y=")",
         coordinate(kTop - 9.0), R"(" font-size="13" font-weight="bold" text-anchor="middle">)",
         std::string_view(&kComponentNames[c], 1), "</text>\n"});
  const Axis time = timeAxis(section.listing);
  const auto counted = [](std::int64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
  };
  const std::string lines[kCaptionLines] = {
      "The kept samples after trend removal, as the trace files hold them; each trace is scaled to "
      "its own largest absolute value, samples that are not finite leave gaps.",
      parameterText(section.listing) + " " + counted(section.traces, "trace") + " of " +
          counted(section.listing.keptSamples, "sample") + ", time " +
          std::string(std::string_view(shortest(static_cast<float>(time.from)))) + " s to " +
          std::string(std::string_view(shortest(static_cast<float>(time.to)))) + " s.",
      (offset > 0
           ? counted(offset, "trace") + " at the same or nearly the same distance as another " +
                 (offset == 1 ? "is" : "are") + " offset vertically to stay apart. "
           : std::string()) +
          "Labels give distance and azimuth where there is room."};
  const double first = kTop + section.place.panelHeight + kBelowPanels + kCaptionLine;
  for (int i = 0; i < kCaptionLines; ++i)
    put(out, {R"(<text x="12" y=")", coordinate(first + i * kCaptionLine), R"(" font-size="11">)",
              xmlText(lines[i]), "</text>\n"});
  put(out, "</g>\n");
}

// What of the run's own the picture, a file with `status`, would replace: the
// listing, a plot-parameter file, or the console where that is a file (a
// terminal, a pipe or /dev/null may be shared); "" when none.
std::string replacedFile(const struct stat &status) {
  const auto same = [&](const struct stat &other) {
    return other.st_dev == status.st_dev && other.st_ino == status.st_ino;
  };
  struct stat other {};
  if (::stat("zotrema.sig", &other) == 0 && same(other))
    return "the listing zotrema.sig";
  for (const char *name : kPlotParameterFileNames)
    if (::stat(name, &other) == 0 && same(other))
      return std::string("the plot-parameter file ") + name;
  if (S_ISREG(status.st_mode) && ::fstat(STDOUT_FILENO, &other) == 0 && same(other))
    return "the console (standard output)";
  return "";
}

// Removes the file that opening `path` has just created, where a link may
// have put it, and leaves the link.
void removeCreated(const char *path) {
  if (char *created = ::realpath(path, nullptr)) {
    ::unlink(created);
    std::free(created);
  }
}

} // namespace

bool openRecordSection(RecordSection &section, const char *path, std::string &failure) {
  section.path = path;
  int descriptor = -1;
  const auto stop = [&](std::string message) {
    if (descriptor >= 0)
      ::close(descriptor);
    failure = std::move(message);
    return false;
  };
  const auto cannotCreate = [&] { return stop(systemFailure(quoted(path), "create", errno)); };
  const auto refuse = [&](const std::string &replaced) {
    return stop(quoted(path) + ": is " + replaced + "; the record section would replace it");
  };
  struct stat status {};
  const bool existed = ::stat(path, &status) == 0;
  if (existed) {
    if (const std::string replaced = replacedFile(status); !replaced.empty())
      return refuse(replaced);
  }
  // Opened without emptying it: a file that is one of the run's own only
  // once it exists (the new picture has taken a missing listing's name, also
  // through a link) is found first, and goes again.
  descriptor = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
    return cannotCreate();
  if (const std::string replaced = replacedFile(status); !replaced.empty()) {
    ::close(std::exchange(descriptor, -1));
    if (!existed)
      removeCreated(path);
    return refuse(replaced);
  }
  if (S_ISREG(status.st_mode) && ::ftruncate(descriptor, 0) != 0)
    return cannotCreate();
  section.file = TextSink{::fdopen(descriptor, "wb"), section.buffer};
  if (section.file.file == nullptr)
    return cannotCreate();
  std::setvbuf(section.file.file, nullptr, _IONBF, 0);
  return true;
}

void beginRecordSection(RecordSection &section, const SectionListing &listing) {
  section.title = listing.title;
  while (!section.title.empty() && section.title.back() == ' ')
    section.title.pop_back();
  section.listing = listing;
  section.listing.title = section.title;
  section.place = placementFor(listing.traceCount);
  section.traces = 0;
  writeStart(section);
}

void addSectionTrace(RecordSection &section, const SectionTrace &trace) {
  if (section.traces == kMaxTraces)
    return;
  section.trace[section.traces++] = trace;
}

void drawSectionComponent(RecordSection &section, int component, std::span<const float> samples) {
  if (section.traces == 0 || component < 0 || component > 2)
    return;
  const std::int32_t kept = std::max(section.listing.keptSamples, 0);
  const std::size_t used = decimateToColumns(
      samples.first(std::min(samples.size(), static_cast<std::size_t>(kept))), section.columns);
  const std::span<const ColumnExtremes> columns(section.columns.data(), used);
  const double magnitude = largestMagnitude(columns);
  // A single sample stands in the middle, where its time axis has its one tick.
  const double across = kPathUnits * kPanelWidth / std::max(kept - 1, 1);
  const double shift = kept == 1 ? kPathUnits * kPanelWidth / 2.0 : 0.0;
  const double up = magnitude > 0.0 ? -kPathUnits * section.place.amplitude / magnitude : 0.0;

  char *const begin = section.pathText.data();
  char *const end = begin + section.pathText.size();
  char *out = begin;
  const auto text = [&](std::string_view part) {
    std::memcpy(out, part.data(), part.size());
    out += part.size();
  };
  text(R"(<path id="t)");
  out = std::to_chars(out, end, section.traces).ptr;
  *out++ = kComponentLetters[component];
  text(R"(" d=")");
  int subpathPoints = 0;
  const auto point = [&](std::int32_t index, float value) {
    *out++ = subpathPoints++ == 0 ? 'M' : 'L';
    out = std::to_chars(out, end, static_cast<int>(std::nearbyint(shift + index * across))).ptr;
    *out++ = ' ';
    out = std::to_chars(out, end, static_cast<int>(std::nearbyint(value * up))).ptr;
  };
  // A lone point is drawn as a short level stroke through it.
  const auto endSubpath = [&] {
    if (subpathPoints == 1)
      text("m-20 0h40");
    subpathPoints = 0;
  };
  for (const ColumnExtremes &column : columns) {
    if (column.gap || column.lowIndex < 0) {
      endSubpath();
      continue;
    }
    const bool lowFirst = column.lowIndex <= column.highIndex;
    point(lowFirst ? column.lowIndex : column.highIndex, lowFirst ? column.low : column.high);
    if (column.lowIndex != column.highIndex)
      point(lowFirst ? column.highIndex : column.lowIndex, lowFirst ? column.high : column.low);
  }
  endSubpath();
  text("\"/>\n");
  put(section.file, {begin, static_cast<std::size_t>(out - begin)});
}

bool finishRecordSection(RecordSection &section, std::string &failure) {
  put(section.file, "</defs>\n");
  const Axis distances = distanceAxis(section);
  const int offset = placeTraces(section, distances, section.place);
  writeTraces(section);
  writeFramesAndAxes(section, distances);
  writeTraceLabels(section);
  writeHeadingAndCaption(section, offset);
  put(section.file, "</svg>\n");
  if (!closeSink(section.file)) {
    failure = systemFailure(quoted(section.path), "write", section.file.error);
    return false;
  }
  return true;
}

void abandonRecordSection(RecordSection &section) {
  if (section.file.file != nullptr)
    closeSink(section.file);
}

} // namespace zk
