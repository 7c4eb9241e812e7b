/*
 * Builds the caption's sentences from the frame, the trace counts and the drawing options, then
 * breaks them into lines that fit the picture. Small helpers each return one clause or sentence;
 * sectionCaption picks which of them apply, joins them into paragraphs and hands each paragraph to
 * appendWrapped, which measures with captionTextWidth. Nothing is stored between calls, so the
 * text depends on the arguments alone, and the counts must already be final when it is asked for.
 * The helpers rely on each other's punctuation: some end without a full stop or begin with a blank
 * because of what their caller puts beside them.
 */
#include "output/section/section_caption.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zk {
namespace {

std::string parameterText(const OutputListing &listing) {
  std::string text =
      "Runstring parameters: baseline count " + std::to_string(listing.baselineCount) +
      (listing.baselineCount > 0 ? "" : " (no trend removal)") + ", sample limit " +
      std::to_string(listing.sampleLimit) + (listing.sampleLimit > 0 ? "" : " (none)");
  return text + ".";
}

// Adds a plain "s" for any count but 1, so 0 reads "0 traces"; only nouns with a regular plural
// may be passed.
std::string counted(std::int64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "from A to B" with the unit, an end left out said so.
std::string windowText(const SectionWindow &window, std::string_view unit) {
  // From 10 to 20 with "s" gives "10 s to 20 s"; with the upper end open "from 10 s", with the
  // lower end open "up to 20 s". Callers ask only for a window that was given.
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
  // Starts with a small letter and ends without a full stop, because the caller sets it either
  // inside a sentence or, capitalised, as one of its own.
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

// Ends in "; " so that the drawing text or the sentence about gaps can follow directly.
constexpr std::string_view kKeptSamplesText =
    "The kept samples after trend removal, as the trace files hold them; ";
constexpr std::string_view kGapsText = "samples that are not finite leave gaps.";

// The samples' line with a filter, which the trace files do not have.
std::string filteredSamplesText(const FilterBand &band) {
  const std::string low = shortestString(band.low);
  std::string text = "The kept samples after trend removal, ";
  // Each filter case leaves its parenthesis open; the text returned below closes it after "zero
  // phase". The caller takes this path only when there is a filter, so the last case adds nothing.
  switch (band.kind) {
  case FilterKind::lowpass:
    text += "low-passed at " + low + " Hz (Butterworth, four poles";
    break;
  case FilterKind::highpass:
    text += "high-passed at " + low + " Hz (Butterworth, four poles";
    break;
  case FilterKind::bandpass:
    text += "band-passed from " + low + " to " + shortestString(band.high) +
            " Hz (Butterworth, four poles at each corner";
    break;
  case FilterKind::none:
    break;
  }
  return text + ", zero phase) for the picture alone, not in the trace files; a sample that is "
                "not finite blanks its trace.";
}

// Traces by distance without moveout lines are the plain reading and get no paragraph.
bool readingLine(const SectionOptions &options) {
  return options.order == SectionOrder::azimuth || options.lines.count > 0;
}

// The order of the traces down the panels, and the moveout lines.
std::string readingText(const SectionOptions &options) {
  // A hex escape takes in all hex digits that follow it, so the degree sign's bytes must be
  // followed by a blank or the literal's end, not by a digit or a letter from a to f.
  std::string text = options.order == SectionOrder::azimuth
                         ? "Traces down by azimuth, 0\xC2\xB0 at the top to 360\xC2\xB0 at the "
                           "bottom."
                         : "Traces down by distance.";
  if (options.lines.count == 0)
    return text;
  // Down an azimuth axis the distance does not change steadily, so a velocity shows as one mark
  // per trace instead of a line across them.
  text += options.order == SectionOrder::azimuth ? " A mark on each trace at t = |x|/V"
                                                 : " Moveout lines t = |x|/V";
  if (options.reduction > 0.0)
    text +=
        ", in the reduced time t \xE2\x88\x92 |x|/" + shortestString(options.reduction) + " km/s,";
  text += " for V = ";
  for (int v = 0; v < options.lines.count; ++v) {
    // Three velocities 6, 7 and 8 read "6, 7 and 8", two read "6 and 8": the last gets " and ",
    // those between a comma.
    text += v == 0 ? "" : v + 1 == options.lines.count ? " and " : ", ";
    text += shortestString(options.lines.velocities[v]);
  }
  return text + " km/s.";
}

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
  if (options.time.given()) {
    text += " Time window " + windowText(options.time, "s");
    // Without the test for drawn traces, 0 == 0 would blame the time window for panels that are
    // empty for another reason.
    text += counts.drawn > 0 && counts.outsideTime == counts.drawn
                ? ": no sample lies within it, the panels are empty."
                : ".";
  }
  if (options.distance.given()) {
    text += " Distance window " + windowText(options.distance, "km") + ": ";
    text += counts.drawn == 0
                ? "no trace lies within it, the panels are empty."
                : counted(counts.drawn, "trace") + " of " + std::to_string(counts.seen) + ".";
  }
  return text;
}

// The traces that distance scaling cannot weight, named with what is drawn instead.
std::string unweightedText(const SectionOptions &options, const UnweightedTraces &unweighted) {
  // Begins with a blank because it is appended to the finished sentence about the scale.
  std::string text = unweighted.count == 1 ? " Trace " : " Traces ";
  const int named = std::min(unweighted.count, kNamedUnweighted);
  const int more = unweighted.count - named;
  for (int i = 0; i < named; ++i) {
    // The " and " before the last named trace is used only when none are left over; otherwise "
    // and N more" below brings it, and the list would have two.
    text += i == 0 ? "" : i + 1 == named && more == 0 ? " and " : ", ";
    text += std::to_string(unweighted.numbers[i]) + " (" + shortestString(unweighted.distances[i]) +
            " km)";
  }
  if (more > 0)
    text += " and " + std::to_string(more) + " more";
  text += ", where |x|^" + shortestString(options.exponent) + " is not finite, ";
  text += unweighted.count == 1 ? "is drawn to its own largest absolute value."
                                : "are drawn to their own largest absolute values.";
  return text;
}

// Type of 11 pixels: the widths, in pixels, of a blank, a digit, a capital, a
// small letter, a character beyond ASCII (×, °, −) and any other mark.
constexpr double kBlankWidth = 3.5;
constexpr double kDigitWidth = 7.0;
constexpr double kCapitalWidth = 8.0;
constexpr double kSmallWidth = 6.6;
constexpr double kBeyondAsciiWidth = 9.2;
constexpr double kMarkWidth = 5.0;

// `text` cut at blanks into lines of at most `width` pixels; a word wider
// than that stands on a line of its own.
void appendWrapped(std::vector<std::string> &lines, std::string_view text, double width) {
  // Each pass takes the longest head that ends at a blank and still fits. Widths only grow with
  // the length, so the search can stop at the first blank that is too far.
  while (captionTextWidth(text) > width) {
    std::size_t cut = std::string_view::npos;
    for (std::size_t at = text.find(' '); at != std::string_view::npos;
         at = text.find(' ', at + 1)) {
      if (captionTextWidth(text.substr(0, at)) > width)
        break;
      cut = at;
    }
    // No head fits, so the first word is wider than the line and is cut at its own end; without
    // any blank the rest goes out whole. Each pass removes at least one character, so the loop
    // ends.
    if (cut == std::string_view::npos)
      cut = text.find(' ');
    if (cut == std::string_view::npos)
      break;
    lines.emplace_back(text.substr(0, cut));
    // The blank at the cut is dropped, so the next line does not start with it.
    text.remove_prefix(cut + 1);
  }
  lines.emplace_back(text);
}

} // namespace

double captionTextWidth(std::string_view text) {
  double width = 0.0;
  for (const char c : text) {
    // A plain char may be signed, and bytes from 0x80 up would then compare as negative and miss
    // the test below.
    const auto byte = static_cast<unsigned char>(c);
    // "90°" is 7 + 7 + 9.2 = 23.2 pixels: the degree sign's first byte, 0xC2, counts in full and
    // its second, 0xB0, adds nothing.
    if (byte >= 0x80)
      width += byte >= 0xC0 ? kBeyondAsciiWidth : 0.0; // a sequence's lead byte alone
    else if (c == ' ')
      width += kBlankWidth;
    else if (c >= '0' && c <= '9')
      width += kDigitWidth;
    else if (c >= 'A' && c <= 'Z')
      width += kCapitalWidth;
    else if (c >= 'a' && c <= 'z')
      width += kSmallWidth;
    else
      width += kMarkWidth;
  }
  return width;
}

SectionCaption sectionCaption(const SectionFrame &frame, const TraceCounts &counts,
                              const UnweightedTraces &unweighted, int offset) {
  const OutputListing &listing = frame.listing;
  const SectionOptions &options = frame.options;
  const ListingTimes &times = frame.times;
  const std::string drawing = drawingText(options);
  std::string parameters = parameterText(listing) + " " + counted(counts.seen, "trace") + " of " +
                           counted(listing.keptSamples, "sample") + ", time " + times.start +
                           " s to " + times.keptEnd + " s";
  // Said only when samples were dropped: the kept end stands before it, the header's count and end
  // time here.
  if (listing.keptSamples < listing.samplesPerTrace)
    parameters += ", cut from the listing's " + std::to_string(listing.samplesPerTrace) +
                  " samples to " + times.end + " s";
  parameters += ".";
  const std::string placement =
      (offset > 0
           ? counted(offset, "trace") + " at the same or nearly the same " +
                 (options.order == SectionOrder::azimuth ? "azimuth" : "distance") + " as " +
                 "another " + (offset == 1 ? "is" : "are") + " offset vertically to stay apart. "
           : std::string()) +
      "Labels give distance and azimuth where there is room.";
  std::vector<std::string> paragraphs;
  if (options.given) {
    std::string sentence = drawing;
    // Capitalises by ASCII offset, which holds only while each scale's text in drawingText starts
    // with a letter from a to z.
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    paragraphs.push_back(options.filter.kind == FilterKind::none
                             ? std::string(kKeptSamplesText) + std::string(kGapsText)
                             : filteredSamplesText(options.filter));
    paragraphs.push_back(sentence + "." +
                         (unweighted.count > 0 ? unweightedText(options, unweighted) : ""));
    paragraphs.push_back(parameters);
    paragraphs.push_back(optionsText(options, counts));
    if (readingLine(options))
      paragraphs.push_back(readingText(options));
    paragraphs.push_back(placement);
  } else {
    // Without options given, the scale is a clause between the samples and the gaps, and the
    // paragraphs on panels, windows and unweighted traces are left out.
    paragraphs = {std::string(kKeptSamplesText) + drawing + ", " + std::string(kGapsText),
                  parameters, placement};
  }
  // As far from the right edge as from the left.
  const double width = pictureWidth(options) - 2.0 * kCaptionLeft;
  SectionCaption caption;
  // Paragraphs are wrapped one by one, so each starts on a new line and yields at least one.
  for (const std::string &paragraph : paragraphs)
    appendWrapped(caption.lines, paragraph, width);
  return caption;
}

} // namespace zk
