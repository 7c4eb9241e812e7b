#include "app/run.h"

#include "app/command_options.h"
#include "app/option_values.h"
#include "app/run_options.h"
#include "format/message_text.h"
#include "kernels/dispatch.h"
#include "listing/listing_reader.h"
#include "output/run_outputs.h"
#include "processing/component.h"
#include "processing/component_list.h"
#include "processing/rotation.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace zk {
namespace {

constexpr std::size_t kConsoleBufferSize = std::size_t{1} << 16;

// Everything the run works with, created once at full capacity.
struct RunStorage {
  SampleMatrix samples;
  WorkTrace work;
  LineReader listing;
  ListingHeader header;
  TraceHeader trace;
  RunOutputs outputs;
  std::array<char, kConsoleBufferSize> consoleBuffer;
};

void writeBanner(TextSink &console) {
  writeLine(console, "");
  writeLine(console, ">>> Reformatting synthetic seismograms from ZOTREMA");
}

void writeClosingAdvice(TextSink &console) {
  writeLine(console, "");
  writeLine(console, "plot-parameter files for the E, N, Z components were written");
  writeLine(console, "copy one of the files kalemote.par, kalemotn.par,");
  writeLine(console, "kalemotz.par to kalemot.par, then type kalemot");
}

// A baseline fit needs its samples within the trace and the working storage.
bool baselineWithinTrace(std::int32_t baselineCount, std::int32_t samplesPerTrace) {
  return baselineCount <= kMaxSamples && baselineCount <= samplesPerTrace;
}

// The rows to combine, rotate and prepare: the kept ones, and when the
// baseline fit reaches further into the trace, its rows too, so that a
// sample limit changes only how much is written, never the fitted line.
std::int32_t preparedRows(std::int32_t kept, std::int32_t baselineCount,
                          std::int32_t samplesPerTrace) {
  return baselineWithinTrace(baselineCount, samplesPerTrace) && baselineCount > kept ? baselineCount
                                                                                     : kept;
}

std::string baselineFailure(std::int32_t baselineCount, std::int32_t samplesPerTrace) {
  const std::string prefix = "baseline count " + std::to_string(baselineCount) + " exceeds the ";
  if (baselineCount > kMaxSamples)
    return prefix + "capacity of " + std::to_string(kMaxSamples) + " samples";
  return prefix + std::to_string(samplesPerTrace) + " samples per trace of the listing";
}

bool convertTrace(RunStorage &run, const RunOptions &options, const ComponentList &components,
                  std::int32_t trace, TextSink &console, std::string &failure) {
  if (!readTraceHeader(run.listing, trace, console, run.trace, failure))
    return false;
  beginTraceOutputs(run.outputs, trace, run.trace.distance, run.trace.azimuth);
  const CosineSine rotation = azimuthCosineSine(run.trace.azimuth);
  const std::int32_t samplesPerTrace = run.header.samplesPerTrace;
  if (!readTraceSamples(run.listing, trace, samplesPerTrace, run.samples, run.work, failure))
    return false;
  const std::int32_t kept = keptSampleCount(samplesPerTrace, options.sampleLimit);
  const std::int32_t rows = preparedRows(kept, options.baselineCount, samplesPerTrace);
  const KernelSet &kernels = activeKernels();
  kernels.combineAndRotate(run.samples, rows, rotation);
  // The first trend removal of the trace is where an unusable baseline count stops the run.
  if (options.baselineCount > 0 && !baselineWithinTrace(options.baselineCount, samplesPerTrace)) {
    failure = baselineFailure(options.baselineCount, samplesPerTrace);
    return false;
  }
  // The samples the outputs get: the kept ones, after trend removal.
  const std::span<const float> prepared(run.work.samples.data(),
                                        kept > 0 ? static_cast<std::size_t>(kept) : 0);
  for (const char letter : components.text()) {
    prepareComponent(kernels, run.samples, componentColumn(letter), rows, kept,
                     options.baselineCount, run.work);
    if (!writeComponentOutputs(run.outputs, letter, prepared, console, failure))
      return false;
  }
  endTraceOutputs(run.outputs, console);
  return true;
}

OutputListing outputListing(const ListingHeader &header, const RunOptions &options) {
  const HeaderTimeFields times = headerTimeFields(header);
  return {{header.title.data(), header.title.size()},
          header.traceCount,
          keptSampleCount(header.samplesPerTrace, options.sampleLimit),
          header.startTime,
          header.samplingInterval,
          options.baselineCount,
          options.sampleLimit,
          header.samplesPerTrace,
          times.start,
          times.end};
}

// The pass over the listing, once the outputs that come before it are open.
bool convert(RunStorage &run, const RunOptions &options, TextSink &console, std::string &failure) {
  if (!openListing(run.listing, failure) ||
      !startRunOutputs(run.outputs, run.listing.descriptor, failure))
    return false;
  if (!readListingHeader(run.listing, console, run.header, failure) ||
      !beginRunOutputs(run.outputs, outputListing(run.header, options), failure))
    return false;
  const ComponentList components = preparedComponents(run.outputs.request);
  for (std::int32_t trace = 1; trace <= run.header.traceCount; ++trace)
    if (!convertTrace(run, options, components, trace, console, failure))
      return false;
  if (!finishRunOutputs(run.outputs, failure))
    return false;
  writeClosingAdvice(console);
  return true;
}

// Writes out the console; the exit status: 0 after a complete run whose
// console was all written, else 1. A console that could not be written is
// named on standard error, followed by the stop reason `failure` it lost.
int finishConsole(TextSink &console, bool completed, std::string_view failure) {
  if (flushSink(console))
    return completed ? 0 : 1;
  reportConsoleFailure(console.error, completed ? "" : failure);
  return 1;
}

} // namespace

int runConversion(std::span<const char *const> arguments, const ConsoleSetup &setup) {
  const auto run = std::make_unique<RunStorage>();
  TextSink console{.descriptor = STDOUT_FILENO,
                   .buffer = run->consoleBuffer,
                   .error = setup.error,
                   .lineByLine = setup.lineByLine};
  CommandLine line;
  OutputRequest request;
  std::string failure;
  // The options are settled first: a bad one, --help and --version each end
  // the run with their own lines alone, before anything is opened.
  if (!splitCommandLine(arguments, line, failure) ||
      !readOutputRequest(line.options, request, failure)) {
    writeLine(console, failure);
    return finishConsole(console, false, failure);
  }
  if (line.options.help || line.options.version) {
    if (line.options.help)
      writeUsage(console);
    else
      writeVersion(console);
    return finishConsole(console, true, "");
  }
  // A kernel set forced by the environment that this build or processor
  // lacks ends the run as a bad option does, before anything is opened.
  if (chooseKernels(std::getenv(kVectorPathVariable), processorFeatures(), failure) == nullptr) {
    writeLine(console, failure);
    return finishConsole(console, false, failure);
  }
  writeBanner(console);
  RunOptions options;
  const bool converted =
      readRunOptions(line.parameters, console, options, failure) &&
      openRunOutputs(run->outputs, request, kListingName, STDOUT_FILENO, failure) &&
      convert(*run, options, console, failure);
  if (!converted)
    writeLine(console, failure);
  abandonRunOutputs(run->outputs);
  closeLineReader(run->listing);
  return finishConsole(console, converted, failure);
}

} // namespace zk
