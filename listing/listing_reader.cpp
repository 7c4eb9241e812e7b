#include "listing/listing_reader.h"

#include "format/message_text.h"
#include "format/record_reader.h"
#include "format/usual_sample_line.h"
#include "kernels/dispatch.h"
#include "kernels/portable/portable_kernels.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <span>

namespace zk {
namespace {

std::string_view textOf(std::span<const char> chars) {
  return {chars.data(), chars.size()};
}

std::string linePrefix(std::int64_t lineNumber) {
  return std::string(kListingName) + " line " + std::to_string(lineNumber);
}

// The stop for what the listing's text gave: a listing shortened while the
// run read it ends early, mid-line or anywhere, and that is the stop to name.
std::string listingFailure(const LineReader &reader, std::string failure) {
  if (wasShortened(reader))
    return std::string(kShortenedListingLine.substr(0, kShortenedListingLine.size() - 1));
  return failure;
}

// What the next line should be, for the message of a listing that ends early.
struct ExpectedLine {
  const char *what;
  std::int32_t trace = 0;  // 0: a line of the listing header
  std::int32_t sample = 0; // 0: not a sample line
};

std::string describe(const ExpectedLine &expected) {
  std::string text = expected.what;
  if (expected.sample > 0)
    text.append(" ").append(std::to_string(expected.sample));
  if (expected.trace > 0)
    text.append(" of trace ").append(std::to_string(expected.trace));
  return text;
}

// The next line, or false with the message for a listing that ends early or
// cannot be read.
bool fetchLine(LineReader &reader, std::string_view &line, const ExpectedLine &expected,
               std::string &failure) {
  switch (nextLine(reader, line)) {
  case LineStatus::Line:
    return true;
  case LineStatus::EndOfFile:
    failure =
        listingFailure(reader, linePrefix(reader.lineNumber + 1) +
                                   ": the listing ends early, expected " + describe(expected));
    return false;
  case LineStatus::ReadError:
    failure = systemFailure(kListingName, "read", reader.error);
    return false;
  }
  return false;
}

std::string fieldFailure(const LineReader &reader, const ReadResult &result) {
  return listingFailure(reader, linePrefix(reader.lineNumber) + ", columns " +
                                    std::to_string(result.firstColumn) + "-" +
                                    std::to_string(result.lastColumn) + ": " + quoted(result.text) +
                                    " " + std::string(describeFieldProblem(result.problem)));
}

// The column where the last value field of one pass of `layout` ends.
int lastFieldColumn(const Layout &layout) {
  int column = 0;
  for (int i = 0; i < layout.fieldCount; ++i)
    column += layout.fields[i].skip + layout.fields[i].width;
  return column;
}

// A short line reads as if padded with blanks, so the last line of a copy cut
// off inside a field would give another number ("-.2244E-0" for
// "-.2244E-02"): a last line without a line end must reach the last column
// that `layout` reads.
bool checkNotCutOff(const LineReader &reader, const Layout &layout, std::string_view line,
                    std::string &failure) {
  if (!reader.lastLineUnended)
    return true;
  const int lastColumn = lastFieldColumn(layout);
  if (line.size() >= static_cast<std::size_t>(lastColumn))
    return true;
  failure = listingFailure(reader, linePrefix(reader.lineNumber) + ", columns 1-" +
                                       std::to_string(line.size()) + ": " + quoted(line) +
                                       " ends the listing inside the line, whose fields end at "
                                       "column " +
                                       std::to_string(lastColumn));
  return false;
}

bool readFields(const LineReader &reader, const Layout &layout, std::string_view line,
                std::span<const ReadTarget> targets, std::string &failure) {
  const ReadResult result = readRecord(layout, line, targets);
  if (result.ok())
    return true;
  failure = fieldFailure(reader, result);
  return false;
}

} // namespace

bool openListing(LineReader &reader, std::string &failure) {
  reader.descriptor = ::open(kListingName, O_RDONLY | O_CLOEXEC);
  if (reader.descriptor < 0) {
    failure = systemFailure(kListingName, "open", errno);
    return false;
  }
  if (!readFirstBlock(reader)) {
    failure = systemFailure(kListingName, "read", reader.error);
    return false;
  }
  return true;
}

bool readListingHeader(LineReader &reader, TextSink &console, ListingHeader &header,
                       std::string &failure) {
  const ListingLayouts &layouts = kListingLayouts;
  std::string_view line;
  if (!fetchLine(reader, line, {"the title line"}, failure) ||
      !readFields(reader, layouts.text, line, {{std::span<char>(header.title)}}, failure))
    return false;
  writeLine(console, textOf(header.title));
  const ReadTarget texts[] = {std::span<char>(header.parameterTextA),
                              std::span<char>(header.parameterTextB)};
  if (!fetchLine(reader, line, {"the parameter line"}, failure) ||
      !checkNotCutOff(reader, layouts.parameters, line, failure) ||
      !readFields(reader, layouts.text, line, texts, failure))
    return false;
  writeLine(console, textOf(header.parameterTextA));
  writeLine(console, textOf(header.parameterTextB));
  writeLine(console, "");
  const ReadTarget values[] = {&header.samplesPerTrace, &header.traceCount, &header.startTime,
                               &header.endTime};
  if (!readFields(reader, layouts.parameters, textOf(header.parameterTextA), values, failure))
    return false;
  // A samples-per-trace field holds at most five digits: the difference cannot overflow.
  header.samplingInterval =
      (header.endTime - header.startTime) / static_cast<float>(header.samplesPerTrace - 1);
  return true;
}

HeaderTimeFields headerTimeFields(const ListingHeader &header) {
  const Layout &layout = kListingLayouts.parameters;
  const std::string_view line = textOf(header.parameterTextA);
  // The columns of value field `field`: those before it, then its own.
  const auto fieldText = [&](int field) {
    std::size_t at = 0;
    for (int i = 0; i < field; ++i)
      at += static_cast<std::size_t>(layout.fields[i].skip + layout.fields[i].width);
    at = std::min(at + static_cast<std::size_t>(layout.fields[field].skip), line.size());
    return line.substr(at, static_cast<std::size_t>(layout.fields[field].width));
  };
  // Samples per trace, trace count, start time, end time.
  return {fieldText(2), fieldText(3)};
}

bool readTraceHeader(LineReader &reader, std::int32_t trace, TextSink &console, TraceHeader &header,
                     std::string &failure) {
  const ListingLayouts &layouts = kListingLayouts;
  std::string_view line;
  if (!fetchLine(reader, line, {"the header line", trace}, failure) ||
      !checkNotCutOff(reader, layouts.traceHeader, line, failure) ||
      !readFields(reader, layouts.text, line, {{std::span<char>(header.line)}}, failure))
    return false;
  writeLine(console, textOf(header.line));
  const ReadTarget values[] = {&header.distance, &header.azimuth};
  return readFields(reader, layouts.traceHeader, textOf(header.line), values, failure);
}

ReadResult readSampleLine(std::string_view line, float &time, float *amplitudes) {
  if (portable::readUsualLine(line, time, amplitudes))
    return {};
  const ReadTarget values[] = {&time,          &amplitudes[0], &amplitudes[1], &amplitudes[2],
                               &amplitudes[3], &amplitudes[4], &amplitudes[5]};
  return readRecord(kListingLayouts.sampleLine, line, values);
}

bool readTraceSamples(LineReader &reader, std::int32_t trace, std::int32_t samplesPerTrace,
                      SampleMatrix &samples, WorkTrace &times, std::string &failure) {
  ReadUsualLines *const readUsualLines = activeKernels().readUsualLines;
  std::int32_t j = 1;
  while (j <= samplesPerTrace) {
    // The usual lines straight from the reader's text, without finding their
    // ends first, their values straight into their places (a copy through a
    // scratch record would read back in wider pieces than were just stored,
    // which stalls the processor).
    const auto room = static_cast<std::size_t>(std::min(samplesPerTrace, kMaxSamples) - j + 1);
    std::size_t length = 0;
    const std::size_t taken =
        readUsualLines(unreadText(reader), room, &times.at(j), &samples.at(j, 1), length);
    takeLines(reader, taken, length);
    j += static_cast<std::int32_t>(taken);
    if (j > samplesPerTrace)
      break;
    if (j > kMaxSamples) {
      failure = linePrefix(reader.lineNumber + 1) + ": trace " + std::to_string(trace) +
                " has more than " + std::to_string(kMaxSamples) + " samples";
      return false;
    }
    // Any other line, and a usual one that the unread text did not hold whole
    // (split at the edge of the block), is found by its end first;
    // readSampleLine tries the short path on it again.
    std::string_view line;
    if (!fetchLine(reader, line, {"sample line", trace, j}, failure) ||
        !checkNotCutOff(reader, kListingLayouts.sampleLine, line, failure))
      return false;
    const ReadResult result = readSampleLine(line, times.at(j), &samples.at(j, 1));
    if (!result.ok()) {
      failure = fieldFailure(reader, result);
      return false;
    }
    ++j;
  }
  return true;
}

} // namespace zk
