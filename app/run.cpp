#include "app/run.h"

#include "app/command_options.h"
#include "app/option_values.h"
#include "app/run_options.h"
#include "format/message_text.h"
#include "listing/listing_reader.h"
#include "listing/shortened_listing_guard.h"
#include "output/kept_files.h"
#include "output/plot_parameter_files.h"
#include "output/record_section.h"
#include "output/sac_file.h"
#include "output/trace_file.h"
#include "output/written_names.h"
#include "processing/component.h"
#include "processing/component_list.h"
#include "processing/rotation.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zk {
namespace {

constexpr std::size_t kConsoleBufferSize = std::size_t{1} << 16;
// A SAC file is written from the trace file's buffer, after the trace file.
static_assert(kSacHeaderSize + 4 * std::size_t{kMaxSamples} <= kTraceFileCapacity);

// Everything the run works with, created once at full capacity.
struct RunStorage {
  SampleMatrix samples;
  WorkTrace work;
  LineReader listing;
  PlotParameterFiles plotFiles;
  WrittenNames written;
  SacDirectory sac; // open when --sac asks for SAC files
  ListingLayouts listingLayouts = makeListingLayouts();
  TraceFileLayouts traceLayouts = makeTraceFileLayouts();
  ListingHeader header;
  TraceHeader trace;
  std::array<char, kConsoleBufferSize> consoleBuffer;
  std::array<char, kTraceFileCapacity> traceFileBuffer; // a whole file, one write
  std::unique_ptr<RecordSection> section;               // only with --section
  KeptFiles keptFiles; // the listing and the picture, which no trace or SAC file may be
};

struct TraceCodes {
  std::int64_t distance = 0;
  std::int64_t azimuth = 0;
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

// The rows to combine and rotate: the kept ones, and when the baseline fit
// reaches further into the trace, its rows too, so that a sample limit changes
// only how much is written, never the fitted line.
std::int32_t preparedRows(std::int32_t kept, std::int32_t baselineCount,
                          std::int32_t samplesPerTrace) {
  const bool fitWithinTrace = baselineCount <= samplesPerTrace && baselineCount <= kMaxSamples;
  return fitWithinTrace && baselineCount > kept ? baselineCount : kept;
}

// A baseline fit needs its samples within the trace and the working storage;
// the message is built only when it does not have them.
bool checkBaselineCount(std::int32_t baselineCount, std::int32_t samplesPerTrace,
                        std::string &failure) {
  if (baselineCount <= kMaxSamples && baselineCount <= samplesPerTrace)
    return true;
  const std::string prefix = "baseline count " + std::to_string(baselineCount) + " exceeds the ";
  if (baselineCount > kMaxSamples)
    failure = prefix + "capacity of " + std::to_string(kMaxSamples) + " samples";
  else
    failure = prefix + std::to_string(samplesPerTrace) + " samples per trace of the listing";
  return false;
}

// Prepares component `c` (0, 1, 2) of the current trace in the work trace:
// `rows` rows copied, the first `kept` written to its trace file.
bool writeComponent(RunStorage &run, const RunOptions &options, std::int32_t trace,
                    const TraceCodes &codes, int c, std::int32_t kept, std::int32_t rows,
                    TextSink &console, std::string &failure) {
  prepareComponent(run.samples, c + 1, rows, kept, options.baselineCount, run.work);
  const TraceFileName name =
      makeTraceFileName(run.traceLayouts, codes.distance, codes.azimuth, kComponentLetters[c]);
  if (!writeTraceFile(run.traceLayouts, name, kept, run.header.samplingInterval, run.work,
                      run.keptFiles, console, run.traceFileBuffer, failure))
    return false;
  // The samples the trace file holds, after trend removal.
  const std::span<const float> written(run.work.samples.data(),
                                       kept > 0 ? static_cast<std::size_t>(kept) : 0);
  if (run.section)
    drawSectionComponent(*run.section, kComponentLetters[c], written);
  if (run.sac.descriptor >= 0) {
    const SacTrace sacTrace{trace,
                            kComponentLetters[c],
                            run.header.samplingInterval,
                            run.header.startTime,
                            run.trace.distance,
                            run.trace.azimuth,
                            {run.header.title.data(), run.header.title.size()}};
    if (!writeSacFile(run.sac, name, sacTrace, written, run.keptFiles, run.traceFileBuffer,
                      failure))
      return false;
  }
  if (wasWrittenBefore(run.written, name))
    writeLine(console, {"warning: ", nameText(name),
                        " replaces the file of an earlier trace of the same name"});
  else
    recordWrittenName(run.written, name);
  return appendTraceName(run.plotFiles, c, name, failure);
}

bool convertTrace(RunStorage &run, const RunOptions &options, std::int32_t trace, TextSink &console,
                  std::string &failure) {
  if (!readTraceHeader(run.listing, run.listingLayouts, trace, console, run.trace, failure))
    return false;
  if (run.section)
    addSectionTrace(*run.section, {run.trace.distance, run.trace.azimuth});
  const TraceCodes codes{distanceCode(run.trace.distance), azimuthCode(run.trace.azimuth)};
  const CosineSine rotation = azimuthCosineSine(run.trace.azimuth);
  const std::int32_t samplesPerTrace = run.header.samplesPerTrace;
  if (!readTraceSamples(run.listing, run.listingLayouts, trace, samplesPerTrace, run.samples,
                        run.work, failure))
    return false;
  const std::int32_t kept = keptSampleCount(samplesPerTrace, options.sampleLimit);
  const std::int32_t rows = preparedRows(kept, options.baselineCount, samplesPerTrace);
  combineAndRotate(run.samples, rows, rotation);
  // The first trend removal of the trace is where an unusable baseline count stops the run.
  if (options.baselineCount > 0 &&
      !checkBaselineCount(options.baselineCount, samplesPerTrace, failure))
    return false;
  for (int c = 0; c < kComponents; ++c)
    if (!writeComponent(run, options, trace, codes, c, kept, rows, console, failure))
      return false;
  // The radial and transverse components, only where the picture draws them.
  for (const char letter : {'r', 't'}) {
    if (!run.section || !sectionDraws(*run.section, letter))
      continue;
    prepareComponent(run.samples, componentColumn(letter), rows, kept, options.baselineCount,
                     run.work);
    drawSectionComponent(*run.section, letter,
                         {run.work.samples.data(), kept > 0 ? static_cast<std::size_t>(kept) : 0});
  }
  return true;
}

bool openListing(LineReader &listing, std::string &failure) {
  errno = 0;
  listing.file = std::fopen(kListingName, "rb");
  if (listing.file == nullptr) {
    failure = systemFailure(kListingName, "open", errno != 0 ? errno : EIO);
    return false;
  }
  // The reader's own window or block is the only buffer the listing needs.
  std::setvbuf(listing.file, nullptr, _IONBF, 0);
  // A listing that opens but cannot be read (a directory, say) stops the run
  // here, before any plot-parameter file is created.
  if (!readFirstBlock(listing)) {
    failure = systemFailure(kListingName, "read", listing.error);
    return false;
  }
  return true;
}

bool convert(RunStorage &run, const RunOptions &options, const CommandOptions &commandOptions,
             const SectionOptions &sectionOptions, TextSink &console, std::string &failure) {
  if (!openListing(run.listing, failure))
    return false;
  keepFile(run.keptFiles, fileno(run.listing.file), "the listing zotrema.sig");
  if (run.section)
    keepFile(run.keptFiles, fileno(run.section->file.file),
             "the record section " + quoted(run.section->path));
  if (!openPlotParameterFiles(run.plotFiles, failure))
    return false;
  // Nothing of the listing is read before: opening it maps its first window
  // without touching it.
  startShortenedListingGuard(run.listing, run.plotFiles.files, console, kShortenedListingLine);
  if ((commandOptions.sacDirectory != nullptr &&
       !openSacDirectory(commandOptions.sacDirectory, run.sac, failure)) ||
      !readListingHeader(run.listing, run.listingLayouts, console, run.header, failure) ||
      !writeParameterLine(run.plotFiles, run.header.traceCount, run.header.samplesPerTrace,
                          failure))
    return false;
  if (run.section &&
      !beginRecordSection(*run.section,
                          {{run.header.title.data(), run.header.title.size()},
                           run.header.traceCount,
                           keptSampleCount(run.header.samplesPerTrace, options.sampleLimit),
                           run.header.startTime,
                           run.header.samplingInterval,
                           options.baselineCount,
                           options.sampleLimit},
                          sectionOptions, failure))
    return false;
  for (std::int32_t trace = 1; trace <= run.header.traceCount; ++trace)
    if (!convertTrace(run, options, trace, console, failure))
      return false;
  if (!writeTitles(run.plotFiles, failure) || !closePlotParameterFiles(run.plotFiles, failure) ||
      (run.section && !finishRecordSection(*run.section, failure)))
    return false;
  writeClosingAdvice(console);
  return true;
}

void closeAll(RunStorage &run) {
  std::string ignored;
  closePlotParameterFiles(run.plotFiles, ignored);
  closeSacDirectory(run.sac);
  if (run.section)
    abandonRecordSection(*run.section);
  stopShortenedListingGuard();
  closeLineReader(run.listing);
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

// With --section, the picture's file is created before the listing is opened.
bool openSection(RunStorage &run, const char *path, std::string &failure) {
  if (path == nullptr)
    return true;
  run.section = std::make_unique<RecordSection>();
  return openRecordSection(*run.section, path, failure);
}

} // namespace

int runConversion(std::span<const char *const> arguments, const ConsoleSetup &setup) {
  const auto run = std::make_unique<RunStorage>();
  TextSink console{.file = stdout,
                   .buffer = run->consoleBuffer,
                   .error = setup.error,
                   .lineByLine = setup.lineByLine};
  CommandLine line;
  std::string failure;
  // The options are settled first: a bad one, --help and --version each end
  // the run with their own lines alone, before anything is opened.
  if (!splitCommandLine(arguments, line, failure)) {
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
  SectionOptions sectionOptions;
  if (!readSectionOptions(line.options, sectionOptions, failure)) {
    writeLine(console, failure);
    return finishConsole(console, false, failure);
  }
  writeBanner(console);
  RunOptions options;
  const bool converted = readRunOptions(line.parameters, console, options, failure) &&
                         openSection(*run, line.options.sectionFile, failure) &&
                         convert(*run, options, line.options, sectionOptions, console, failure);
  if (!converted)
    writeLine(console, failure);
  closeAll(*run);
  return finishConsole(console, converted, failure);
}

} // namespace zk
