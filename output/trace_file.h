// Trace files: one small text file per component of every trace, named after
// the trace's distance and azimuth, in the sub-directory talvek.
#pragma once

#include "format/record_writer.h"
#include "format/text_sink.h"
#include "format/usual_exponent_lines.h"
#include "output/protected_files.h"
#include "processing/sample_storage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk {

// talvek\r0123a045.e: the backslash is the directory separator of the name.
using TraceFileName = std::array<char, 18>;

// Codes are whole numbers; a value whose conversion leaves the 32-bit range
// (or is not a number) gets a code too wide for any name field.
// The offsets give the name's i5 and i4 fields leading zeros; their first
// digits give way to "talvek\r" and "a", leaving the last four and three.
std::int64_t distanceCode(float distance); // (distance × 10 in 32 bits) cut to an integer, + 20000
std::int64_t azimuthCode(float azimuth);   // azimuth cut to an integer, + 2000

// A trace file's first line is this text and the file's name; its second
// line, by this layout, the kept sample count, the samples' layout and the
// sampling interval.
inline constexpr std::string_view kTraceFileTitle = "synthetic seismogram from zotrema ";
using TraceParameterLayout = CheckedLayout<std::int64_t, float>;
inline constexpr TraceParameterLayout kTraceParameterLayout =
    TraceParameterLayout::parse("(i10,'(5e10.4)',12x,f10.6)");

// The name's fields: the distance and azimuth codes and the component letter,
// filling the name's columns.
using TraceNameLayout = CheckedLayout<std::int64_t, std::int64_t, std::string_view>;
inline constexpr TraceNameLayout kTraceNameLayout = TraceNameLayout::parse("(7x,i5,i4,'.',a1)");
static_assert(recordWidth(kTraceNameLayout.layout()) == std::tuple_size_v<TraceFileName>);

TraceFileName makeTraceFileName(std::int64_t distance, std::int64_t azimuth, char component);

std::string_view nameText(const TraceFileName &name);

// The samples as lines of the layout (5e10.4): five fields of ten columns a
// line, the last line with the rest; no samples give one empty line.
void writeSampleLines(std::span<const float> samples, TextSink &file);

// The path the name stands for on this system: talvek/r0123a045.e.
std::array<char, 19> traceFilePath(const TraceFileName &name);

// The longest trace file: the title line, the parameter line (as wide as its
// layout, which takes its values in one line) and kMaxSamples samples in
// lines of five, each line with its line end.
inline constexpr std::size_t kTraceFileCapacity =
    kTraceFileTitle.size() + std::tuple_size_v<TraceFileName> + 1 +
    static_cast<std::size_t>(recordWidth(kTraceParameterLayout.layout())) + 1 +
    usualExponentLinesSize(kMaxSamples);

// Creates the file (or writes over the one of that name), announces it on the
// console, writes the kept count `keptSamples` (which may be 0 or less) and
// the `samples` (at most kMaxSamples) and closes it; false with a
// one-line `failure` message otherwise, also before anything is written when
// the file is one of `protectedFiles`. `buffer`, of kTraceFileCapacity
// characters for any trace, holds the whole file's text before one write;
// a text that exceeds it stops before the file is created.
bool writeTraceFile(const TraceFileName &name, std::int32_t keptSamples, float samplingInterval,
                    std::span<const float> samples, const ProtectedFiles &protectedFiles,
                    TextSink &console, std::span<char> buffer, std::string &failure);

} // namespace zk
