#include "output/section/section_caption.h"

#include "output/section/section_time.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace zk {
namespace {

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
    text += "each trace multiplied by |x|^" + shortestString(options.exponent) +
            " (x in km), then one scale for the whole picture";
    break;
  }
  if (options.gain != 1.0)
    text += ", amplitudes \xC3\x97" + shortestString(options.gain) + " and cut at the panel";
  if (options.fill)
    text += "; the positive lobes are filled";
  return text;
}

constexpr std::string_view kKeptSamplesText =
    "The kept samples after trend removal, as the trace files hold them; ";
constexpr std::string_view kGapsText = "samples that are not finite leave gaps.";

// The panels, reduction and windows, where any option asked for them.
std::string optionsText(const SectionOptions &options, const TraceCounts &counts) {
  std::string text = "Panels ";
  for (int c = 0; c < panelCount(options); ++c) {
    text += c == 0 ? "" : c + 1 == panelCount(options) ? " and " : ", ";
    text += panelName(options.panels.letters[c]);
  }
  if (options.panels.holds('r') || options.panels.holds('t'))
    text += " (R away from the source, T 90\xC2\xB0 clockwise from R)";
  text += ".";
  if (options.reduction > 0.0) {
    text += " Time reduced by |x|/" + shortestString(options.reduction) + " km/s";
    if (counts.unreduced > 0)
      text += ", but for " + counted(counts.unreduced, "trace") + " too far to reduce, which " +
              (counts.unreduced == 1 ? "is" : "are") + " not drawn";
    text += ".";
  }
  if (options.time.given())
    text += " Time window " + windowText(options.time, "s") + ".";
  if (options.distance.given()) {
    text += " Distance window " + windowText(options.distance, "km") + ": ";
    text += counts.drawn == 0
                ? "no trace lies within it, the panels are empty."
                : counted(counts.drawn, "trace") + " of " + std::to_string(counts.seen) + ".";
  }
  return text;
}

} // namespace

int captionLineCount(const SectionOptions &options) {
  return options.given ? 5 : 3;
}

SectionCaption sectionCaption(const OutputListing &listing, const SectionOptions &options,
                              const TraceCounts &counts, int offset) {
  const Axis time = listingTime(listing);
  const std::string drawing = drawingText(options);
  const std::string parameters = parameterText(listing) + " " + counted(counts.seen, "trace") +
                                 " of " + counted(listing.keptSamples, "sample") + ", time " +
                                 shortestString(static_cast<float>(time.from)) + " s to " +
                                 shortestString(static_cast<float>(time.to)) + " s.";
  const std::string placement =
      (offset > 0
           ? counted(offset, "trace") + " at the same or nearly the same distance as " +
                 "another " + (offset == 1 ? "is" : "are") + " offset vertically to stay apart. "
           : std::string()) +
      "Labels give distance and azimuth where there is room.";
  SectionCaption caption;
  caption.count = captionLineCount(options);
  if (options.given) {
    std::string sentence = drawing;
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    caption.lines[0] = std::string(kKeptSamplesText) + std::string(kGapsText);
    caption.lines[1] = sentence + ".";
    caption.lines[2] = parameters;
    caption.lines[3] = optionsText(options, counts);
    caption.lines[4] = placement;
  } else {
    caption.lines[0] = std::string(kKeptSamplesText) + drawing + ", " + std::string(kGapsText);
    caption.lines[1] = parameters;
    caption.lines[2] = placement;
  }
  return caption;
}

} // namespace zk
