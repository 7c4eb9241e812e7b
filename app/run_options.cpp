/*
 * Turns the run's parameter strings into a baseline count and a sample limit, or into a one-line
 * failure text. readRunOptions first resets both options, then passes each string to
 * readParameter, which lays it out as a fixed-width record for the free-format reader. Because of
 * that reset, a parameter the reader reports as unchanged leaves its option at 0.
 */
#include "app/run_options.h"

#include "format/free_format.h"
#include "format/message_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zk {
namespace {

constexpr std::size_t kParameterColumns = 72;

void writeHelp(TextSink &console) {
  writeLine(console, "To remove a baseline trend before the first arrival,");
  writeLine(console, "enter number of samples before arrival as a runstring");
  writeLine(console, "parameter. A second runstring parameter, if present,");
  writeLine(console, "limits the number of samples.");
  writeLine(console, "");
}

// A parameter is read as the first free-format value of its first 72
// characters, blank-padded.
bool readParameter(std::span<const char *const> parameters, std::size_t position,
                   std::int32_t &value, std::string &failure) {
  std::array<char, kParameterColumns> line;
  line.fill(' ');
  const char *text = parameters[position];
  // Longer text is cut at 72 characters. The terminating null is not copied, so the reader gets
  // only text and padding.
  std::memcpy(line.data(), text, std::min(std::strlen(text), kParameterColumns));
  const FreeInteger read = readFreeInteger({line.data(), line.size()});
  const std::string where = "runstring parameter " + std::to_string(position + 1);
  switch (read.status) {
  case FreeIntegerStatus::Read:
    value = read.value;
    return true;
  case FreeIntegerStatus::Unchanged:
    return true;
  case FreeIntegerStatus::Blank:
    failure = where + " is blank";
    return false;
  case FreeIntegerStatus::Invalid:
    failure = where + ": " + quoted(read.text) + " is not an integer";
    return false;
  case FreeIntegerStatus::OutOfRange:
    failure = where + ": " + quoted(read.text) + " is out of the 32-bit integer range";
    return false;
  }
  return false;
}

} // namespace

bool readRunOptions(std::span<const char *const> parameters, TextSink &console, RunOptions &options,
                    std::string &failure) {
  options = RunOptions{};
  if (parameters.empty()) {
    writeHelp(console);
    return true;
  }
  if (parameters.size() > 2)
    return true;
  if (!readParameter(parameters, 0, options.baselineCount, failure))
    return false;
  if (parameters.size() == 2 && !readParameter(parameters, 1, options.sampleLimit, failure))
    return false;
  // Tested after both reads, so an unreadable second parameter is reported ahead of a count of 1.
  // Zero and negative counts pass.
  if (options.baselineCount == 1) {
    failure = "baseline count 1: a baseline line needs at least two samples";
    return false;
  }
  return true;
}

// For 2048 samples, a limit of 500 gives 500, while limits of 0, -3 or 4096 all give 2048.
std::int32_t keptSampleCount(std::int32_t samplesPerTrace, std::int32_t sampleLimit) {
  return sampleLimit > 0 && sampleLimit < samplesPerTrace ? sampleLimit : samplesPerTrace;
}

} // namespace zk
