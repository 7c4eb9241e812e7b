/*
 * Turns the raw option texts into the OutputRequest that the run works from. readOutputRequest is
 * the way in: it takes over the SAC directory and section file, lets readSectionOptions check and
 * read the section's options, and reads the SAC components last. Each reader is handed the
 * option's name along with its text, so that refuseValue can name both in `failure`. The first
 * refusal ends the reading, and the request may then be partly filled, so it is usable only after
 * a true result.
 */
#include "app/option_values.h"

#include "format/message_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace zk {
namespace {

// The whole text as a finite number; a leading "+" is allowed, as in the
// runstring parameters.
bool readFinite(std::string_view text, double &value) {
  // std::from_chars takes a leading "-" but no "+", so the plus is removed here. Looking at the
  // next character keeps "+-5" from being read as -5; a lone "+" is left in place and fails below.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  const char *const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Reaching the end refuses trailing text such as "5km", and the finite test refuses "inf" and
  // "nan", which from_chars reads. In these cases `value` has already been overwritten, so it
  // means nothing after false. Empty text fails with an error code.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The character that begins at text[i]: one byte, or the whole of a UTF-8
// sequence, so that a message never shows half a character.
std::string_view characterAt(std::string_view text, std::size_t i) {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte tells the length: 0xc3 gives 2, 0xe2 gives 3. A stray continuation byte, below
  // 0xc0, counts as one byte.
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  std::size_t end = i + 1;
  // Takes only continuation bytes (binary 10xxxxxx), so a sequence that is cut short ends early
  // instead of swallowing the next character or running past the text.
  while (end < text.size() && end < i + length &&
         (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
    ++end;
  return text.substr(i, end - i);
}

// The result is false in every case, so that a reader can refuse and return in one statement.
bool refuseValue(std::string_view option, std::string_view text, std::string_view reason,
                 std::string &failure) {
  failure = "option " + std::string(option) + " " + quoted(text) + ": " + std::string(reason);
  return false;
}

bool readPositive(std::string_view option, std::string_view text, std::string_view what,
                  double &value, std::string &failure) {
  // The sign is tested only once the number has been read; zero is refused along with the
  // negatives.
  if (readFinite(text, value) && value > 0.0)
    return true;
  return refuseValue(option, text, "give " + std::string(what) + ", a positive finite number",
                     failure);
}

// "FROM:TO", either end left out, the ends increasing.
bool readWindow(std::string_view option, std::string_view text, std::string_view unit,
                SectionWindow &window, std::string &failure) {
  // The first colon splits, so "1:2:3" leaves "2:3" as the upper end, which is refused as not a
  // number.
  const std::size_t colon = text.find(':');
  const auto refuse = [&](std::string_view reason) {
    return refuseValue(option, text,
                       std::string(reason) + "; give FROM:TO in " + std::string(unit) +
                           ", either end left out, FROM below TO",
                       failure);
  };
  if (colon == std::string_view::npos)
    return refuse("no colon");
  const std::string_view from = text.substr(0, colon);
  const std::string_view to = text.substr(colon + 1);
  if (from.empty() && to.empty())
    return refuse("no end");
  // An end left out keeps the default that SectionWindow gives it, and the comparison of the ends
  // below uses that default too.
  window = SectionWindow{};
  if ((!from.empty() && !readFinite(from, window.from)) ||
      (!to.empty() && !readFinite(to, window.to)))
    return refuse("an end that is not a finite number");
  // Equal ends are refused as well: "5:5" spans nothing.
  if (!(window.from < window.to))
    return refuse("the ends do not increase");
  // Ends near the largest doubles: no axis can be drawn over a span that overflows.
  if (!from.empty() && !to.empty() && !std::isfinite(window.to - window.from))
    return refuse("a span from FROM to TO that is not a finite number");
  return true;
}

bool readScale(std::string_view option, std::string_view text, SectionOptions &section,
               std::string &failure) {
  constexpr std::string_view kDistance = "distance:";
  if (text == "trace") {
    section.scale = SectionScale::trace;
    return true;
  }
  if (text == "section") {
    section.scale = SectionScale::section;
    return true;
  }
  // The prefix is tested first, so the substr stays within the text. "distance:1.5" sets the
  // exponent to 1.5; zero and negative exponents pass, while "distance:" alone leaves empty text
  // and is refused.
  if (text.starts_with(kDistance) && readFinite(text.substr(kDistance.size()), section.exponent)) {
    section.scale = SectionScale::distance;
    return true;
  }
  return refuseValue(option, text,
                     "give trace, section or distance:K with K a finite number (|x|^K)", failure);
}

// "lowpass:F", "highpass:F" or "bandpass:F1:F2", each corner in Hz,
// positive and finite, a band's corners increasing.
bool readFilter(std::string_view option, std::string_view text, FilterBand &band,
                std::string &failure) {
  const auto refuse = [&](std::string_view reason) {
    return refuseValue(option, text,
                       std::string(reason) +
                           "; give lowpass:F, highpass:F or bandpass:F1:F2, each corner in Hz, "
                           "positive and finite, F1 below F2",
                       failure);
  };
  const std::size_t colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  // Without the colon test, npos + 1 would wrap to 0 and the whole text would be taken as the
  // corners. As it is, a bare "lowpass" has empty corners and is refused as having none.
  const std::string_view corners =
      colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  // The kind is settled before the corners, so an unknown kind is what gets reported even when the
  // corners are bad too.
  band = FilterBand{};
  if (kind == "lowpass")
    band.kind = FilterKind::lowpass;
  else if (kind == "highpass")
    band.kind = FilterKind::highpass;
  else if (kind == "bandpass")
    band.kind = FilterKind::bandpass;
  else
    return refuse("unknown kind " + quoted(kind));
  const auto corner = [](std::string_view field, double &value) {
    return readFinite(field, value) && value > 0.0;
  };
  if (corners.empty())
    return refuse("no corner");
  // Lowpass and highpass both keep their single corner in band.low; band.high stays at its
  // default.
  if (band.kind != FilterKind::bandpass) {
    if (corners.find(':') != std::string_view::npos)
      return refuse("more than one corner");
    // refuse returns false, so the expression is true only for a good corner, and the message is
    // made only for a bad one.
    return corner(corners, band.low) || refuse("a corner that is not a positive finite number");
  }
  // "bandpass:0.5:2" gives low 0.5 and high 2. With a third corner, as in "bandpass:1:2:3", the
  // second field is "2:3" and is refused as not a number.
  const std::size_t second = corners.find(':');
  if (second == std::string_view::npos)
    return refuse("one corner, where a band has two");
  if (!corner(corners.substr(0, second), band.low) ||
      !corner(corners.substr(second + 1), band.high))
    return refuse("a corner that is not a positive finite number");
  return band.low < band.high || refuse("the corners do not increase");
}

// A refused text leaves `order` as it was.
bool readOrder(std::string_view option, std::string_view text, SectionOrder &order,
               std::string &failure) {
  if (text == "distance")
    order = SectionOrder::distance;
  else if (text == "azimuth")
    order = SectionOrder::azimuth;
  else
    return refuseValue(option, text, "give distance or azimuth", failure);
  return true;
}

// "V[,V...]": at most kMostMoveoutLines velocities in km/s, each positive and finite.
bool readMoveoutLines(std::string_view option, std::string_view text, MoveoutLines &lines,
                      std::string &failure) {
  const auto refuse = [&](const std::string &reason) {
    return refuseValue(option, text,
                       reason + "; give V[,V...] in km/s, each positive and finite, at most " +
                           std::to_string(kMostMoveoutLines),
                       failure);
  };
  lines = MoveoutLines{};
  // Catches empty text and text of commas alone, which would otherwise be reported as an empty
  // velocity.
  if (text.find_first_not_of(',') == std::string_view::npos)
    return refuse("no velocity");
  // The "<=" gives a trailing comma its empty last item: in "6,8," the start reaches 4, the text's
  // size, and the empty item is refused. For "6,8" the start goes 0, 2, 4 and the loop ends past
  // size 3 with two velocities.
  for (std::size_t start = 0; start <= text.size();) {
    // The last item has no comma after it; min turns npos into the end of the text.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = text.substr(start, comma - start);
    // Tested before a slot is taken, so the count never passes kMostMoveoutLines.
    if (lines.count == kMostMoveoutLines)
      return refuse("more than " + std::to_string(kMostMoveoutLines) + " velocities");
    // The slot is counted before its text is checked, so after a refusal the count includes the
    // bad item.
    double &velocity = lines.velocities[static_cast<std::size_t>(lines.count++)];
    if (!readFinite(item, velocity) || !(velocity > 0.0))
      return refuse("velocity " + quoted(item) + " is not a positive finite number");
    start = comma + 1;
  }
  return true;
}

// The record section's options; false with a one-line `failure` for a bad
// value, or for any of them without --section, naming both.
bool readSectionOptions(const CommandOptions &options, SectionOptions &section,
                        std::string &failure) {
  section = SectionOptions{};
  struct Given {
    std::string_view name;
    bool given;
  };
  // Lists the options that make sense only with --section. An option left out of this table would
  // be accepted without --section and would not set section.given. When several lack --section,
  // the first row that was given is the one named.
  const Given given[] = {
      {"--section-components", options.sectionComponents != nullptr},
      {"--section-reduce", options.sectionReduce != nullptr},
      {"--section-scale", options.sectionScale != nullptr},
      {"--section-gain", options.sectionGain != nullptr},
      {"--section-time", options.sectionTime != nullptr},
      {"--section-distance", options.sectionDistance != nullptr},
      {"--section-fill", options.sectionFill},
      {"--section-filter", options.sectionFilter != nullptr},
      {"--section-order", options.sectionOrder != nullptr},
      {"--section-lines", options.sectionLines != nullptr},
  };
  for (const Given &option : given) {
    if (!option.given)
      continue;
    // Comes before any value is read, so "--section-gain abc" without --section is reported for
    // the lacking file, not for the bad number.
    if (options.sectionFile == nullptr) {
      failure = "option " + std::string(option.name) +
                " needs --section FILE, the record section it changes";
      return false;
    }
    section.given = true;
  }
  // The values are read in this fixed order, not in the runstring's, so with several bad values
  // the first one here is reported.
  if (options.sectionComponents != nullptr &&
      !readComponentList("--section-components", options.sectionComponents, section.panels,
                         failure))
    return false;
  if (options.sectionReduce != nullptr &&
      !readPositive("--section-reduce", options.sectionReduce, "the reduction velocity in km/s",
                    section.reduction, failure))
    return false;
  if (options.sectionScale != nullptr &&
      !readScale("--section-scale", options.sectionScale, section, failure))
    return false;
  if (options.sectionGain != nullptr &&
      !readPositive("--section-gain", options.sectionGain, "the gain", section.gain, failure))
    return false;
  if (options.sectionTime != nullptr &&
      !readWindow("--section-time", options.sectionTime, "s", section.time, failure))
    return false;
  if (options.sectionDistance != nullptr &&
      !readWindow("--section-distance", options.sectionDistance, "km", section.distance, failure))
    return false;
  if (options.sectionFilter != nullptr &&
      !readFilter("--section-filter", options.sectionFilter, section.filter, failure))
    return false;
  if (options.sectionOrder != nullptr &&
      !readOrder("--section-order", options.sectionOrder, section.order, failure))
    return false;
  if (options.sectionLines != nullptr &&
      !readMoveoutLines("--section-lines", options.sectionLines, section.lines, failure))
    return false;
  section.fill = options.sectionFill;
  return true;
}

} // namespace

// Serves both --sac-components and --section-components, with `option` naming the one at fault.
bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure) {
  const auto refuse = [&](const std::string &reason) {
    return refuseValue(option, text,
                       reason + "; give letters from " + std::string(kPreparedComponentLetters) +
                           ", each at most once",
                       failure);
  };
  list = ComponentList{};
  if (text.empty())
    return refuse("no component");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char letter = text[i];
    // Column 0 stands for a letter that is no component. The bytes before i were all accepted
    // letters, so i is at the start of a character and characterAt can show it whole.
    if (componentColumn(letter) == 0)
      return refuse("unknown component " + quoted(characterAt(text, i)));
    // Refusing repeats bounds the list: the count cannot exceed the number of different accepted
    // letters.
    if (list.holds(letter))
      return refuse("component " + quoted({&letter, 1}) + " given twice");
    // The letters keep the order given, so "zne" stays z, n, e; for the section this is the order
    // of its panels.
    list.letters[list.count++] = letter;
  }
  return true;
}

bool readOutputRequest(const CommandOptions &options, OutputRequest &request,
                       std::string &failure) {
  request = OutputRequest{};
  request.sacDirectory = options.sacDirectory;
  request.sectionFile = options.sectionFile;
  // Section options are settled before the SAC components, so a fault in them is reported first.
  if (!readSectionOptions(options, request.section, failure))
    return false;
  // Without the option, the component list stays as OutputRequest sets it up.
  if (options.sacComponents == nullptr)
    return true;
  // Letters without a directory would choose among files that are not written, so this stops
  // before the letters are read.
  if (options.sacDirectory == nullptr) {
    failure = "option --sac-components needs --sac DIR, the directory of the SAC files it chooses";
    return false;
  }
  return readComponentList("--sac-components", options.sacComponents, request.sacComponents,
                           failure);
}

} // namespace zk
