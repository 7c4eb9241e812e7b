#include "output/trace_file.h"

#include "format/number_fields.h"
#include "format/record_writer.h"
#include "format/usual_exponent_lines.h"
#include "kernels/dispatch.h"
#include "output/whole_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zk {
namespace {

// Cuts the fraction off; outside the 32-bit range, a value no field can hold.
std::int64_t wholeNumber(float value, std::int64_t offset) {
  constexpr float kLimit = 2147483648.0f; // 2^31
  if (!(value > -kLimit - 1.0f && value < kLimit))
    return INT64_MAX;
  return static_cast<std::int64_t>(value) + offset;
}

} // namespace

std::int64_t distanceCode(float distance) {
  const float tenfold = distance * 10.0f;
  return wholeNumber(tenfold, 20000);
}

std::int64_t azimuthCode(float azimuth) {
  return wholeNumber(azimuth, 2000);
}

TraceFileName makeTraceFileName(std::int64_t distance, std::int64_t azimuth, char component) {
  TraceFileName name;
  // The line fills the name exactly: its layout is as wide as the name.
  writeRecord(
      kTraceNameLayout, [&](std::string_view line) { line.copy(name.data(), name.size()); },
      distance, azimuth, std::string_view(&component, 1));
  // The first digit of each code gives way to the directory and the letter a.
  std::memcpy(name.data(), "talvek\\r", 8);
  name[12] = 'a';
  return name;
}

std::string_view nameText(const TraceFileName &name) {
  return {name.data(), name.size()};
}

void writeSampleLines(std::span<const float> samples, TextSink &file) {
  if (samples.empty())
    return writeLine(file, ""); // a record without values is an empty line
  WriteExponentLines *const writeLines = activeKernels().writeExponentLines;
  if (char *text = reserveText(file, usualExponentLinesSize(samples.size()))) {
    writeLines(samples, text);
    return;
  }
  // A buffer too small for all the lines at once takes them one by one.
  for (std::size_t first = 0; first < samples.size(); first += kUsualFieldsPerLine) {
    const std::size_t count = std::min(kUsualFieldsPerLine, samples.size() - first);
    char line[usualExponentLinesSize(kUsualFieldsPerLine)];
    writeLines(samples.subspan(first, count), line);
    writeLine(file, {line, count * kUsualFieldWidth});
  }
}

std::array<char, 19> traceFilePath(const TraceFileName &name) {
  std::array<char, 19> path{};
  std::memcpy(path.data(), name.data(), name.size());
  path[6] = '/';
  return path;
}

bool writeTraceFile(const TraceFileName &name, std::int32_t keptSamples, float samplingInterval,
                    std::span<const float> samples, const ProtectedFiles &protectedFiles,
                    TextSink &console, std::span<char> buffer, std::string &failure) {
  const std::array<char, 19> path = traceFilePath(name);
  // The whole file is collected in `buffer` first and written in one piece.
  // A sink with no file to write to fails, rather than cuts the text, where
  // the buffer cannot hold it: then nothing is created.
  TextSink text{-1, buffer};
  writeLine(text, {kTraceFileTitle, nameText(name)});
  writeRecord(
      kTraceParameterLayout, [&](std::string_view line) { writeLine(text, line); },
      std::int64_t{keptSamples}, samplingInterval);
  writeSampleLines(samples, text);
  if (text.error != 0) {
    failure = std::string(path.data()) + ": cannot write: its text exceeds the buffer of " +
              std::to_string(buffer.size()) + " characters";
    return false;
  }
  OutputFile file;
  if (!openOutputFile(AT_FDCWD, path.data(), path.data(), "the trace file would write over it",
                      Emptying::Never, protectedFiles, file, failure))
    return false;
  writeLine(console, {"writing file ", nameText(name)});
  return writeWholeFile(file, {buffer.data(), text.used}, path.data(), failure);
}

} // namespace zk
