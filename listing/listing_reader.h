// The seismogram listing: two header lines, then per trace a header line and
// one line per sample. Read strictly in sequence; header lines are echoed.
#pragma once

#include "format/layout.h"
#include "format/record_reader.h"
#include "format/text_sink.h"
#include "listing/line_reader.h"
#include "processing/sample_storage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

inline constexpr const char *kListingName = "zotrema.sig";
// The stop when another program shortens the listing while the run reads it,
// with its line end.
inline constexpr std::string_view kShortenedListingLine =
    "zotrema.sig: cannot read: the file was shortened while it was read\n";

struct ListingHeader {
  std::array<char, 72> title;
  std::array<char, 49> parameterTextA;
  std::array<char, 36> parameterTextB;
  std::int32_t samplesPerTrace = 0;
  std::int32_t traceCount = 0;
  float startTime = 0.0f;
  float endTime = 0.0f;
  float samplingInterval = 0.0f;
};

struct TraceHeader {
  std::array<char, 72> line;
  float distance = 0.0f;
  float azimuth = 0.0f; // degrees
};

// The listing's layouts, parsed while compiling.
struct ListingLayouts {
  Layout text;        // a whole line into one or two character buffers
  Layout parameters;  // text A
  Layout traceHeader; // distance and azimuth
  Layout sampleLine;  // time and six amplitudes
};

inline constexpr ListingLayouts kListingLayouts{
    fixedLayout("(a,a)"), fixedLayout("(4x,i5,4x,i3,6x,f10.4,7x,f10.4)"),
    fixedLayout("(4x,f10.4,5x,f6.2)"), fixedLayout("(1x,f8.4,6(1x,e10.4))")};

// Opens kListingName in the working directory and reads its first window or
// block, so that a listing that opens but cannot be read (a directory, say)
// stops the run here; false with the failure line naming the open or the read.
bool openListing(LineReader &reader, std::string &failure);

// The texts of the header's start and end time fields, as the listing writes them.
struct HeaderTimeFields {
  std::string_view start;
  std::string_view end;
};
HeaderTimeFields headerTimeFields(const ListingHeader &header);

// Each returns false with a one-line `failure` message naming the line (and
// the columns and text of a bad field) when the listing cannot be read.
bool readListingHeader(LineReader &reader, TextSink &console, ListingHeader &header,
                       std::string &failure);
bool readTraceHeader(LineReader &reader, std::int32_t trace, TextSink &console, TraceHeader &header,
                     std::string &failure);
// One sample line: the time and the six amplitudes (`amplitudes` holds six
// floats); the usual shape by the fast path, any other by the record reader,
// whose result names a field that cannot be read.
ReadResult readSampleLine(std::string_view line, float &time, float *amplitudes);
// All sample lines of the trace: times into `times`, amplitudes into `samples`.
bool readTraceSamples(LineReader &reader, std::int32_t trace, std::int32_t samplesPerTrace,
                      SampleMatrix &samples, WorkTrace &times, std::string &failure);

} // namespace zk
