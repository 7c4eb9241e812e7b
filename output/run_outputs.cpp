#include "output/run_outputs.h"

#include "format/message_text.h"
#include "format/number_text.h"

#include <fcntl.h>

#include <cmath>
#include <utility>

namespace zk {
namespace {

std::string listingWhat(const char *listingName) {
  return std::string("the listing ") + listingName;
}

// 0, 1, 2 for the trace files' e, n, z; -1 for a component they do not take.
int writtenComponentIndex(char letter) {
  const std::size_t index = kWrittenComponents.text().find(letter);
  return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

// A filter of the record section needs its corners below the Nyquist
// frequency of the listing's sampling interval, which the parameter line
// (line 2) gives; false with the stop naming both.
bool filterBelowNyquist(const RunOutputs &outputs, const OutputListing &listing,
                        std::string &failure) {
  const FilterBand &band = outputs.request.section.filter;
  if (!outputs.section || band.kind == FilterKind::none)
    return true;
  const double corner = cornerAtOrAboveNyquist(band, listing.samplingInterval);
  if (corner == 0.0)
    return true;
  const float interval = listing.samplingInterval;
  failure = std::string(outputs.listingName) + " line 2: the --section-filter corner " +
            std::string(shortestText(corner)) + " Hz ";
  if (std::isfinite(interval) && interval > 0.0f)
    failure += "is at or above the Nyquist frequency " +
               std::string(shortestText(0.5f / interval)) + " Hz of the sampling interval " +
               std::string(shortestText(interval)) + " s";
  else
    failure += "has no Nyquist frequency: the sampling interval, from the start and end time "
               "and the samples per trace, is not a positive finite number";
  return false;
}

} // namespace

ComponentList preparedComponents(const OutputRequest &request) {
  ComponentList components = kWrittenComponents;
  for (const char letter : kPreparedComponentLetters) {
    const bool asked = (request.sacDirectory != nullptr && request.sacComponents.holds(letter)) ||
                       (request.sectionFile != nullptr && request.section.panels.holds(letter));
    if (asked && !components.holds(letter))
      components.letters[components.count++] = letter;
  }
  return components;
}

bool openRunOutputs(RunOutputs &outputs, const OutputRequest &request, const char *listingName,
                    int consoleDescriptor, std::string &failure) {
  outputs.request = request;
  outputs.listingName = listingName;
  // The picture's file is opened before the listing and the plot-parameter
  // files are, so it knows them by their names; the run's own opens name them
  // by what they are.
  protectNamedFile(outputs.protectedFiles, listingName, listingWhat(listingName));
  for (int c = 0; c < kComponents; ++c)
    protectNamedFile(outputs.protectedFiles, kPlotParameterFileNames[c], plotParameterFileWhat(c));
  // The picture may not be the console of any kind; another output only
  // where the console is a file.
  ProtectedFiles pictureGuard = outputs.protectedFiles;
  protectConsole(pictureGuard, consoleDescriptor, ConsoleKinds::Any);
  // Nor the SAC directory, which would be made where the picture is to go.
  if (request.sacDirectory != nullptr)
    protectNamedFile(pictureGuard, request.sacDirectory,
                     "the SAC directory " + shownPath(request.sacDirectory));
  protectConsole(outputs.protectedFiles, consoleDescriptor, ConsoleKinds::RegularFile);
  // What can be checked before the listing is, so that a directory unfit for
  // the SAC files stops the run before the picture or a plot-parameter file
  // is touched.
  if (request.sacDirectory != nullptr && !checkSacDirectory(request.sacDirectory, failure))
    return false;
  if (request.sectionFile != nullptr) {
    outputs.section = std::make_unique<RecordSection>();
    if (!openRecordSection(*outputs.section, request.sectionFile, request.section, pictureGuard,
                           failure))
      return false;
  }
  forgetNamedFiles(outputs.protectedFiles);
  // The picture is its temporary file until the end: the outputs may not
  // take the name it is to replace, nor a device it is written into.
  if (outputs.section) {
    const ReplacedFile &picture = outputs.section->picture;
    std::string what = "the record section " + quoted(request.sectionFile);
    if (picture.inPlace)
      protectOpenFile(outputs.protectedFiles, picture.descriptor, std::move(what));
    else
      protectNamedFile(outputs.protectedFiles, picture.path.c_str(), std::move(what));
  }
  return true;
}

bool startRunOutputs(RunOutputs &outputs, int listingDescriptor, std::string &failure) {
  protectOpenFile(outputs.protectedFiles, listingDescriptor, listingWhat(outputs.listingName));
  if (!openPlotParameterFiles(outputs.plotFiles, outputs.protectedFiles, failure))
    return false;
  return outputs.request.sacDirectory == nullptr ||
         openSacDirectory(outputs.request.sacDirectory, outputs.sac, failure);
}

bool beginRunOutputs(RunOutputs &outputs, const OutputListing &listing, std::string &failure) {
  outputs.listing = listing;
  if (!filterBelowNyquist(outputs, listing, failure) ||
      !writeParameterLine(outputs.plotFiles, listing.traceCount, listing.samplesPerTrace, failure))
    return false;
  if (outputs.section)
    beginRecordSection(*outputs.section, listing);
  return true;
}

void beginTraceOutputs(RunOutputs &outputs, std::int32_t traceNumber, float distance,
                       float azimuth) {
  outputs.traceNumber = traceNumber;
  outputs.distance = distance;
  outputs.azimuth = azimuth;
  outputs.distanceCode = distanceCode(distance);
  outputs.azimuthCode = azimuthCode(azimuth);
  outputs.replacesEarlier = false;
  if (outputs.section)
    addSectionTrace(*outputs.section, {distance, azimuth});
}

bool writeComponentOutputs(RunOutputs &outputs, char letter, std::span<const float> samples,
                           TextSink &console, std::string &failure) {
  const OutputListing &listing = outputs.listing;
  const TraceFileName name = makeTraceFileName(outputs.distanceCode, outputs.azimuthCode, letter);
  const int written = writtenComponentIndex(letter);
  if (written >= 0 && !writeTraceFile(name, listing.keptSamples, listing.samplingInterval, samples,
                                      outputs.protectedFiles, console, outputs.fileBuffer, failure))
    return false;
  if (outputs.section)
    drawSectionComponent(*outputs.section, letter, samples);
  if (outputs.sac.descriptor >= 0 && outputs.request.sacComponents.holds(letter)) {
    const SacTrace trace{outputs.traceNumber, letter,           listing.samplingInterval,
                         listing.startTime,   outputs.distance, outputs.azimuth,
                         listing.title};
    if (!writeSacFile(outputs.sac, name, trace, samples, outputs.protectedFiles, outputs.fileBuffer,
                      failure))
      return false;
  }
  if (written < 0)
    return true;
  if (wasWrittenBefore(outputs.written, name)) {
    writeLine(console, {"warning: ", nameText(name),
                        " replaces the file of an earlier trace of the same name"});
    outputs.replacesEarlier = true;
  } else {
    recordWrittenName(outputs.written, name);
  }
  return appendTraceName(outputs.plotFiles, written, name, failure);
}

void endTraceOutputs(RunOutputs &outputs, TextSink &console) {
  if (!outputs.replacesEarlier || outputs.sac.descriptor < 0)
    return;
  // A trace's names share its codes: each of its SAC files replaces one.
  std::string files;
  int count = 0;
  for (const char letter : kPreparedComponentLetters) {
    if (!outputs.request.sacComponents.holds(letter))
      continue;
    const TraceFileName name = makeTraceFileName(outputs.distanceCode, outputs.azimuthCode, letter);
    files += (count++ == 0 ? "" : ", ") + sacFileShown(outputs.sac, name);
  }
  writeLine(console,
            {"warning: ", files, count == 1 ? " replaces the SAC file" : " replace the SAC files",
             " of an earlier trace of the same name"});
}

bool finishRunOutputs(RunOutputs &outputs, std::string &failure) {
  return writeTitles(outputs.plotFiles, failure) &&
         closePlotParameterFiles(outputs.plotFiles, failure) &&
         (!outputs.section || finishRecordSection(*outputs.section, failure));
}

void abandonRunOutputs(RunOutputs &outputs) {
  std::string ignored;
  closePlotParameterFiles(outputs.plotFiles, ignored);
  closeSacDirectory(outputs.sac);
  if (outputs.section)
    abandonRecordSection(*outputs.section);
}

} // namespace zk
