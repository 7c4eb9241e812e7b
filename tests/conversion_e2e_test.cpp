// End-to-end runs of the converter binary on tiny listings. Every expected
// character below was worked out by hand from the listing's values: azimuths
// of 0 make the rotation exact (east = column 2 + column 5, north = column 1 +
// column 4), other azimuths are used only where four significant digits of
// the result are certain, and amplitudes are exactly representable or of
// four digits that pass through alone (a float holds them to write back).

#include "format/usual_sample_line.h"
#include "kernels/portable/portable_kernels.h"
#include "support/exact_fields.h"
#include "support/listing_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Listing lines come from support/listing_text.h; the field texts of computed
// values from here.

// A field text holding `value` with the given number of decimals ("-12.5000").
std::string decimalText(double value, int decimals = 4) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

// ---------------------------------------------------------------------------
// Expected texts

const std::string kConsoleStart = "\n>>> Reformatting synthetic seismograms from ZOTREMA\n";
const std::string kHelpText = "To remove a baseline trend before the first arrival,\n"
                              "enter number of samples before arrival as a runstring\n"
                              "parameter. A second runstring parameter, if present,\n"
                              "limits the number of samples.\n"
                              "\n";
const std::string kClosingText = "\n"
                                 "plot-parameter files for the E, N, Z components were written\n"
                                 "copy one of the files kalemote.par, kalemotn.par,\n"
                                 "kalemotz.par to kalemot.par, then type kalemot\n";

constexpr std::array<char, 3> kLetters = {'e', 'n', 'z'};
const std::array<std::string, 3> kParFiles = {"kalemote.par", "kalemotn.par", "kalemotz.par"};
const std::array<std::string, 3> kParTitles = {"synthetic E seismograms from ZOTREMA\n",
                                               "synthetic N seismograms from ZOTREMA\n",
                                               "synthetic Z seismograms from ZOTREMA\n"};

// The name as console and plot-parameter files show it, from the code between
// "talvek\r" and the point, e.g. "0123a045".
std::string traceName(std::string_view code, char letter) {
  return "talvek\\r" + std::string(code) + "." + letter;
}
std::string tracePath(std::string_view code, char letter) {
  return "talvek/r" + std::string(code) + "." + letter;
}

std::string countLine(std::string_view keptCount, std::string_view interval) {
  return rightJustified(keptCount, 10) + "(5e10.4)" + std::string(12, ' ') +
         rightJustified(interval, 10);
}

std::string traceFile(std::string_view code, char letter, std::string_view countAndInterval,
                      std::string_view data) {
  return "synthetic seismogram from zotrema " + traceName(code, letter) + "\n" +
         std::string(countAndInterval) + "\n" + std::string(data);
}

std::string writingLine(std::string_view code, char letter) {
  return "writing file " + traceName(code, letter) + "\n";
}

std::string warningLine(std::string_view code, char letter) {
  return "warning: " + traceName(code, letter) +
         " replaces the file of an earlier trace of the same name\n";
}

// The console echo of the listing's two header lines and the empty line after them.
std::string listingHeaderEcho(std::string_view title, std::string_view line2) {
  const std::string_view textB = line2.size() > 49 ? line2.substr(49, 36) : std::string_view();
  return padded(title.substr(0, 72), 72) + "\n" + padded(line2.substr(0, 49), 49) + "\n" +
         padded(textB, 36) + "\n\n";
}

std::string traceHeaderEcho(std::string_view headerLine) {
  return padded(headerLine.substr(0, 72), 72) + "\n";
}

// One trace of a run, with its output worked out by hand.
struct TraceExpectation {
  std::string headerLine;          // the trace header line as the listing holds it
  std::string code;                // e.g. "0123a045"
  std::string countAndInterval;    // line 2 of its three files
  std::array<std::string, 3> data; // the data lines of the e, n and z files
  bool replacesEarlierTrace = false;
};

struct RunExpectation {
  std::string console;
  std::map<std::string, std::string> files;
};

// Console and files of a run that completes.
RunExpectation completeRun(bool helpText, std::string_view title, std::string_view line2,
                           std::string_view parParameterLine,
                           const std::vector<TraceExpectation> &traces) {
  RunExpectation expected;
  expected.console = kConsoleStart + (helpText ? kHelpText : "") + listingHeaderEcho(title, line2);
  std::array<std::string, 3> parContents;
  parContents.fill(std::string(parParameterLine) + "\n");
  for (const TraceExpectation &trace : traces) {
    expected.console += traceHeaderEcho(trace.headerLine);
    for (std::size_t c = 0; c < 3; ++c) {
      expected.console += writingLine(trace.code, kLetters[c]);
      if (trace.replacesEarlierTrace) {
        expected.console += warningLine(trace.code, kLetters[c]);
      }
      expected.files[tracePath(trace.code, kLetters[c])] =
          traceFile(trace.code, kLetters[c], trace.countAndInterval, trace.data[c]);
      parContents[c] += traceName(trace.code, kLetters[c]) + "\n";
    }
  }
  expected.console += kClosingText;
  for (std::size_t c = 0; c < 3; ++c) {
    expected.files[kParFiles[c]] = parContents[c] + kParTitles[c];
  }
  return expected;
}

void expectCompleteRun(const Scratch &workspace, const RunResult &run,
                       const RunExpectation &expected) {
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, expected.console);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(workspace.producedFiles(), expected.files);
}

// What a stopped run must have left: the console up to and including its one
// message line, trace files complete as far as they were closed, and, when the
// plot-parameter files were created, each holding at least `parameterLine`
// and nothing that was not written to it.
struct StopExpectation {
  std::string console;
  std::map<std::string, std::string> traceFiles;
  bool parFilesCreated = false;
  std::string parameterLine;             // "" when the stop came before it was written
  std::array<std::string, 3> parNames{}; // name lines written before the stop
};

void expectStoppedRun(const Scratch &workspace, const RunResult &run,
                      const StopExpectation &expected) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.console, expected.console);
  EXPECT_EQ(run.errors, "");
  std::map<std::string, std::string> produced = workspace.producedFiles();
  for (std::size_t c = 0; c < 3; ++c) {
    const auto file = produced.find(kParFiles[c]);
    if (!expected.parFilesCreated) {
      EXPECT_EQ(file, produced.end()) << kParFiles[c] << " was created";
      continue;
    }
    if (file == produced.end()) {
      ADD_FAILURE() << kParFiles[c] << " is missing";
      continue;
    }
    const std::string written =
        expected.parameterLine.empty() ? "" : expected.parameterLine + "\n" + expected.parNames[c];
    EXPECT_TRUE(written.starts_with(file->second))
        << kParFiles[c] << " holds \"" << file->second << "\", written was \"" << written << "\"";
    if (!expected.parameterLine.empty()) {
      EXPECT_TRUE(file->second.starts_with(expected.parameterLine + "\n"))
          << kParFiles[c] << " lacks its parameter line: \"" << file->second << "\"";
    }
    produced.erase(file);
  }
  EXPECT_EQ(produced, expected.traceFiles);
}

// A stop before the listing is opened: the console, and not a file written.
StopExpectation stopBeforeAnyFile(std::string console) {
  StopExpectation expected;
  expected.console = std::move(console);
  return expected;
}

// ---------------------------------------------------------------------------
// The basic fixture: one trace of five samples at distance 25.0, azimuth 0.
// East (col 2 + col 5): 1.5 2.0 2.5 3.5 4.0; north (col 1 + col 4): 0 3 0 5 -1;
// vertical (col 3 + col 6): 4 2 0 1 1. Row 3 splits every sum differently
// from row 2, and its columns 1 and 2 differ, so a row that is used without
// being summed or rotated changes the result.

const std::string kBasicTitle = "Two-layer crust over a half-space, explosive source at 8 km";
const std::string kBasicLine2 = parameterLine("5", "1", "0.0", "2.0");
const std::string kBasicHeader = traceHeaderLine("25.0", "0.0");
const std::string kBasicParLine = "0,  1, 24.0, 15.0,  1,       5, 0.8";

std::vector<std::string> basicListingLines() {
  return {kBasicTitle,
          kBasicLine2,
          kBasicHeader,
          sampleLine("0.0", {"0.5", "1.0", "3.0", "-0.5", "0.5", "1.0"}),
          sampleLine("0.5", {"1.0", "2.0", "2.0", "2.0", "0.0", "0.0"}),
          sampleLine("1.0", {"-2.0", "1.5", "0.5", "2.0", "1.0", "-0.5"}),
          sampleLine("1.5", {"5.0", "3.5", "1.0", "0.0", "0.0", "0.0"}),
          sampleLine("2.0", {"-1.25", "4.0", "0.75", "0.25", "0.0", "0.25"})};
}

TraceExpectation basicTrace(std::string_view keptCount, std::array<std::string, 3> data) {
  return {kBasicHeader, "0250a000", countLine(keptCount, "0.500000"), std::move(data)};
}

// The basic fixture without trend removal and without a limit.
RunExpectation basicRunWithoutOptions(bool helpText) {
  return completeRun(helpText, kBasicTitle, kBasicLine2, kBasicParLine,
                     {basicTrace("5", {"0.1500E+010.2000E+010.2500E+010.3500E+010.4000E+01\n",
                                       "0.0000E+000.3000E+010.0000E+000.5000E+01-.1000E+01\n",
                                       "0.4000E+010.2000E+010.0000E+000.1000E+010.1000E+01\n"})});
}

// The basic fixture run with each of the parameter sets gives `expected`.
void expectBasicRuns(const std::vector<std::vector<std::string>> &parameterSets,
                     const RunExpectation &expected) {
  for (const std::vector<std::string> &parameters : parameterSets) {
    SCOPED_TRACE(::testing::PrintToString(parameters));
    Scratch workspace;
    workspace.writeListing(joinLines(basicListingLines()));
    expectCompleteRun(workspace, workspace.run(parameters), expected);
  }
}

// ---------------------------------------------------------------------------
// Complete runs

TEST(ConversionRunE2E, WithoutParametersPrintsHelpAndWritesEveryFile) {
  // Written out in full, character by character, for every accepted line end.
  constexpr char kCountLine[] = "         5(5e10.4)              0.500000";
  static_assert(sizeof(kCountLine) - 1 == 40);
  const std::string console = "\n"
                              ">>> Reformatting synthetic seismograms from ZOTREMA\n"
                              "To remove a baseline trend before the first arrival,\n"
                              "enter number of samples before arrival as a runstring\n"
                              "parameter. A second runstring parameter, if present,\n"
                              "limits the number of samples.\n"
                              "\n" +
                              kBasicTitle + std::string(72 - kBasicTitle.size(), ' ') + "\n" +
                              "nsa=    5 nr=  1   t0=       0.0    tn=       2.0\n"
                              "  vp 6.00 vs 3.46 rho 2.70          \n"
                              "\n"
                              "dis=      25.0 azi=   0.0  synthetic receiver" +
                              std::string(27, ' ') +
                              "\n"
                              "writing file talvek\\r0250a000.e\n"
                              "writing file talvek\\r0250a000.n\n"
                              "writing file talvek\\r0250a000.z\n"
                              "\n"
                              "plot-parameter files for the E, N, Z components were written\n"
                              "copy one of the files kalemote.par, kalemotn.par,\n"
                              "kalemotz.par to kalemot.par, then type kalemot\n";
  const std::map<std::string, std::string> files = {
      {"kalemote.par", "0,  1, 24.0, 15.0,  1,       5, 0.8\n"
                       "talvek\\r0250a000.e\n"
                       "synthetic E seismograms from ZOTREMA\n"},
      {"kalemotn.par", "0,  1, 24.0, 15.0,  1,       5, 0.8\n"
                       "talvek\\r0250a000.n\n"
                       "synthetic N seismograms from ZOTREMA\n"},
      {"kalemotz.par", "0,  1, 24.0, 15.0,  1,       5, 0.8\n"
                       "talvek\\r0250a000.z\n"
                       "synthetic Z seismograms from ZOTREMA\n"},
      {"talvek/r0250a000.e",
       std::string("synthetic seismogram from zotrema talvek\\r0250a000.e\n") + kCountLine + "\n" +
           "0.1500E+010.2000E+010.2500E+010.3500E+010.4000E+01\n"},
      {"talvek/r0250a000.n",
       std::string("synthetic seismogram from zotrema talvek\\r0250a000.n\n") + kCountLine + "\n" +
           "0.0000E+000.3000E+010.0000E+000.5000E+01-.1000E+01\n"},
      {"talvek/r0250a000.z",
       std::string("synthetic seismogram from zotrema talvek\\r0250a000.z\n") + kCountLine + "\n" +
           "0.4000E+010.2000E+010.0000E+000.1000E+010.1000E+01\n"},
  };
  ASSERT_EQ(kBasicLine2, "nsa=    5 nr=  1   t0=       0.0    tn=       2.0"
                         "  vp 6.00 vs 3.46 rho 2.70");

  struct LineEnds {
    const char *name;
    std::string listing;
  };
  std::string withoutLastNewline = joinLines(basicListingLines());
  withoutLastNewline.pop_back();
  const LineEnds cases[] = {{"newline", joinLines(basicListingLines())},
                            {"carriage return and newline", joinLines(basicListingLines(), "\r\n")},
                            {"no newline after the last line", withoutLastNewline}};
  for (const LineEnds &lineEnds : cases) {
    SCOPED_TRACE(lineEnds.name);
    Scratch workspace;
    workspace.writeListing(lineEnds.listing);
    const RunResult run = workspace.run({});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.console, console);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(workspace.producedFiles(), files);
  }
}

TEST(ConversionRunE2E, ParametersThatLeaveBothOptionsOffGiveTheUnchangedOutputWithoutHelp) {
  // A baseline count of 3 or a limit of 2 would change every file (see the
  // BaselineTrend group), so the cases that must not set them use those values.
  const std::vector<std::vector<std::string>> cases = {
      {"0"}, {"-4"},     {"0", "0"},        {"-3", "-1"},         {",3"},
      {"/"}, {"0", "/"}, {"3", "2", "abc"}, {"3", "2", "1", "0"},
  };
  expectBasicRuns(cases, basicRunWithoutOptions(false));
}

// ---------------------------------------------------------------------------
// Trace file names

TEST(TraceNamesE2E, DistanceOf1012Point3ReplacesTheFileOf12Point3AndWarns) {
  // Azimuth 45: cosine and sine are both 0.70710677 to 32 bits, so east and
  // north are certain to four digits: 1 -> 0.7071, 2 -> 1.414, 3 -> 2.121.
  const std::string title = "Receivers at 12.3 and 1012.3 km";
  const std::string line2 = parameterLine("2", "2", "0.0", "0.0100");
  const std::string near = traceHeaderLine("12.3", "45.0");
  const std::string far = traceHeaderLine("1012.3", "45.0");
  const std::string listing = joinLines({
      title, line2, near,
      sampleLine("0.0", {"0.75", "0.0", "1.0", "0.25", "0.0", "0.5"}),       // h1 1, h2 0, z 1.5
      sampleLine("0.01", {"1.5", "0.0", "-1.0", "0.5", "0.0", "0.0"}),       // h1 2, h2 0, z -1
      far, sampleLine("0.0", {"0.0", "-1.5", "0.25", "0.0", "-0.5", "0.0"}), // h1 0, h2 -2, z 0.25
      sampleLine("0.01", {"0.0", "-3.0", "0.0", "0.0", "0.0", "2.0"}),       // h1 0, h2 -3, z 2
  });
  const std::string counts = countLine("2", "0.010000");
  RunExpectation expected =
      completeRun(false, title, line2, "0,  2, 24.0, 15.0,  1,       2, 0.8",
                  {{near,
                    "0123a045",
                    counts,
                    {"0.7071E+000.1414E+01\n", "0.7071E+000.1414E+01\n", "0.1500E+01-.1000E+01\n"}},
                   {far,
                    "0123a045",
                    counts,
                    {"-.1414E+01-.2121E+01\n", "0.1414E+010.2121E+01\n", "0.2500E+000.2000E+01\n"},
                    true}});
  ASSERT_EQ(expected.files.size(), 6u); // three trace files, three plot-parameter files
  Scratch workspace;
  workspace.writeListing(listing);
  expectCompleteRun(workspace, workspace.run({"0"}), expected);
}

// Three traces of two samples whose horizontal columns are all zero, so that
// east and north are zero at any azimuth: only the names and the vertical
// component vary.
struct NamedTracesCase {
  const char *name;
  const char *title;
  const char *endTime;                                         // the second sample's time, from 0.0
  const char *interval;                                        // as the trace files show it
  std::array<std::array<std::string_view, 2>, 3> headerFields; // distance, azimuth
  std::array<std::string, 3> codes;
  // The vertical of the first and second sample; the second in column 6
  // (and column 3 zero) when `secondInColumn6`, in column 3 otherwise.
  std::array<std::array<std::string_view, 2>, 3> verticals;
  bool secondInColumn6;
  std::array<std::string, 3> verticalData;
};

const NamedTracesCase kNamedTracesCases[] = {
    {"AzimuthCodesOfNegativeFullCircleAndFractionalAzimuths",
     "Azimuths -10, 360 and 359.6",
     "0.5",
     "0.500000",
     {{{"100.0", "-10.0"}, {"100.0", "360.0"}, {"100.0", "359.6"}}},
     {"1000a990", "1000a360", "1000a359"},
     {{{"1.5", "2.0"}, {"2.5", "3.0"}, {"3.5", "-4.0"}}},
     true,
     {"0.1500E+010.2000E+01\n", "0.2500E+010.3000E+01\n", "0.3500E+01-.4000E+01\n"}},
    // 7999.9 still fits (code 99999); 8000.0 needs six digits; 1.0E+30 is far
    // beyond the 32-bit range.
    {"DistancesOf8000AndMoreGiveAsterisks",
     "Distances at the limit of the name",
     "1.0",
     "1.000000",
     {{{"7999.9", "10.0"}, {"8000.0", "45.0"}, {"1.0E+30", "0.0"}}},
     {"9999a010", "****a045", "****a000"},
     {{{"1.0", "2.0"}, {"-1.0", "-2.0"}, {"0.5", "0.25"}}},
     false,
     {"0.1000E+010.2000E+01\n", "-.1000E+01-.2000E+01\n", "0.5000E+000.2500E+00\n"}},
};

void PrintTo(const NamedTracesCase &c, std::ostream *os) {
  *os << c.name;
}

class NamedTracesE2E : public ::testing::TestWithParam<NamedTracesCase> {};

TEST_P(NamedTracesE2E, NamesEachTraceByItsCodes) {
  const NamedTracesCase &c = GetParam();
  const std::string line2 = parameterLine("2", "3", "0.0", c.endTime);
  std::vector<std::string> lines = {c.title, line2};
  std::vector<TraceExpectation> traces;
  for (std::size_t t = 0; t < 3; ++t) {
    const std::string header = traceHeaderLine(c.headerFields[t][0], c.headerFields[t][1]);
    const std::string_view second = c.verticals[t][1];
    lines.push_back(header);
    lines.push_back(sampleLine("0.0", {"0.0", "0.0", c.verticals[t][0], "0.0", "0.0", "0.0"}));
    lines.push_back(sampleLine(c.endTime, {"0.0", "0.0", c.secondInColumn6 ? "0.0" : second, "0.0",
                                           "0.0", c.secondInColumn6 ? second : "0.0"}));
    traces.push_back({header,
                      c.codes[t],
                      countLine("2", c.interval),
                      {"0.0000E+000.0000E+00\n", "0.0000E+000.0000E+00\n", c.verticalData[t]}});
  }
  const RunExpectation expected =
      completeRun(false, c.title, line2, "0,  3, 24.0, 15.0,  1,       2, 0.8", traces);
  // Three names apart: nine trace files, three plot-parameter files.
  ASSERT_EQ(expected.files.size(), 12u);
  Scratch workspace;
  workspace.writeListing(joinLines(lines));
  expectCompleteRun(workspace, workspace.run({"0"}), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, NamedTracesE2E, ::testing::ValuesIn(kNamedTracesCases),
                         [](const ::testing::TestParamInfo<NamedTracesCase> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Listing header and line reading

TEST(ListingHeaderE2E, EchoesTitleAndParameterTextsAtTheirWidths) {
  const std::string title72 = padded("A title that fills all seventy-two columns", 72);
  struct Case {
    const char *name;
    std::string title;
    std::string line2;
    std::string echo; // the three echo lines
  };
  const std::string textA = "nsa=    5 nr=  0   t0=       0.0    tn=       2.0";
  const Case cases[] = {
      {"80-character title", title72 + "IGNORED!", parameterLine("5", "0", "0.0", "2.0"),
       title72 + "\n" + textA + "\n" + "  vp 6.00 vs 3.46 rho 2.70" + std::string(10, ' ') + "\n"},
      {"10-character title", "Short name", parameterLine("5", "0", "0.0", "2.0"),
       "Short name" + std::string(62, ' ') + "\n" + textA + "\n" + "  vp 6.00 vs 3.46 rho 2.70" +
           std::string(10, ' ') + "\n"},
      {"text B beyond column 85", "Short name",
       parameterLine("5", "0", "0.0", "2.0", "0123456789abcdefghijklmnopqrstuvwxyzEXTRA"),
       "Short name" + std::string(62, ' ') + "\n" + textA + "\n" +
           "0123456789abcdefghijklmnopqrstuvwxyz\n"},
      {"no text B", "Short name", textA,
       "Short name" + std::string(62, ' ') + "\n" + textA + "\n" + std::string(36, ' ') + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch workspace;
    workspace.writeListing(joinLines({c.title, c.line2}));
    const RunResult run = workspace.run({"0"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.console, kConsoleStart + c.echo + "\n" + kClosingText);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(
        workspace.producedFiles(),
        completeRun(false, c.title, c.line2, "0,  0, 24.0, 15.0,  1,       5, 0.8", {}).files);
  }
}

TEST(ListingHeaderE2E, TraceCountOfZeroOrBelowReadsNoTrace) {
  struct Case {
    const char *traceCount;
    const char *parLine;
  };
  const Case cases[] = {{"0", "0,  0, 24.0, 15.0,  1,       5, 0.8"},
                        {"-1", "0, -1, 24.0, 15.0,  1,       5, 0.8"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.traceCount);
    const std::string title = "No receivers";
    const std::string line2 = parameterLine("5", c.traceCount, "0.0", "2.0");
    Scratch workspace;
    // What follows the last trace is never read, however malformed.
    workspace.writeListing(joinLines({title, line2, "dis=  not a number", "garbage"}));
    expectCompleteRun(workspace, workspace.run({}), completeRun(true, title, line2, c.parLine, {}));
  }
}

// ---------------------------------------------------------------------------
// Trace files

TEST(TraceFilesE2E, SamplesPerTraceOfZeroOrBelowWriteEmptyTraces) {
  // No sample line is read: the second trace header follows the first. The
  // interval divides by (count - 1): 2.5 / -1 and 10.0 / -4 are both -2.5.
  struct Case {
    const char *samples;
    const char *endTime;
    const char *parLine;
  };
  const Case cases[] = {{"0", "2.5", "0,  2, 24.0, 15.0,  1,       0, 0.8"},
                        {"-3", "10.0", "0,  2, 24.0, 15.0,  1,      -3, 0.8"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.samples);
    const std::string title = "No samples";
    const std::string line2 = parameterLine(c.samples, "2", "0.0", c.endTime);
    const std::string first = traceHeaderLine("10.0", "0.0");
    const std::string second = traceHeaderLine("20.0", "0.0");
    Scratch workspace;
    workspace.writeListing(joinLines({title, line2, first, second}));
    const std::string counts = countLine(c.samples, "-2.500000");
    expectCompleteRun(workspace, workspace.run({"0", "5"}),
                      completeRun(false, title, line2, c.parLine,
                                  {{first, "0100a000", counts, {"\n", "\n", "\n"}},
                                   {second, "0200a000", counts, {"\n", "\n", "\n"}}}));
  }
}

// ---------------------------------------------------------------------------
// Sample limit

TEST(SampleLimitE2E, LimitOfThreeOnTenSamplesStillReadsEverySampleLine) {
  // Trace 1, sample j: north j, east -j, vertical j/2. Trace 2: north 10 + j
  // + 0.25, east 0.5, vertical -j. The plot-parameter line keeps the 10.
  const std::string title = "Limited to three samples";
  const std::string line2 = parameterLine("10", "2", "0.0", "4.5");
  const std::string first = traceHeaderLine("30.0", "0.0");
  const std::string second = traceHeaderLine("40.0", "0.0");
  std::vector<std::string> lines = {title, line2, first};
  for (int j = 1; j <= 10; ++j) {
    lines.push_back(
        sampleLine(decimalText(0.5 * (j - 1)),
                   {decimalText(j), decimalText(-j), decimalText(0.5 * j), "0.0", "0.0", "0.0"}));
  }
  lines.push_back(second);
  for (int j = 1; j <= 10; ++j) {
    lines.push_back(
        sampleLine(decimalText(0.5 * (j - 1)),
                   {decimalText(10 + j), "0.0", decimalText(-j), "0.25", "0.5", "0.0"}));
  }
  const std::string counts = countLine("3", "0.500000");
  Scratch workspace;
  workspace.writeListing(joinLines(lines));
  expectCompleteRun(
      workspace, workspace.run({"0", "3"}),
      completeRun(false, title, line2, "0,  2, 24.0, 15.0,  1,      10, 0.8",
                  {{first,
                    "0300a000",
                    counts,
                    {"-.1000E+01-.2000E+01-.3000E+01\n", "0.1000E+010.2000E+010.3000E+01\n",
                     "0.5000E+000.1000E+010.1500E+01\n"}},
                   {second,
                    "0400a000",
                    counts,
                    {"0.5000E+000.5000E+000.5000E+00\n", "0.1125E+020.1225E+020.1325E+02\n",
                     "-.1000E+01-.2000E+01-.3000E+01\n"}}}));
}

// ---------------------------------------------------------------------------
// Runs of one trace, each worked out by hand

// e10.4 of a whole number of at most four digits, which it shows without rounding.
std::string wholeNumberE104(int value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-." : "0.") + (digits + "0000").substr(0, 4) + "E+0" +
         std::to_string(digits.size());
}

// The basic fixture's samples as the producer writes them, every field full
// and at its columns: the lines the converter's fast path reads.
const std::vector<std::string> kBasicSamplesInTheProducersShape = {
    "   0.0000 0.5000E+00 0.1000E+01 0.3000E+01 -.5000E+00 0.5000E+00 0.1000E+01",
    "   0.5000 0.1000E+01 0.2000E+01 0.2000E+01 0.2000E+01 0.0000E+00 0.0000E+00",
    "   1.0000 -.2000E+01 0.1500E+01 0.5000E+00 0.2000E+01 0.1000E+01 -.5000E+00",
    "   1.5000 0.5000E+01 0.3500E+01 0.1000E+01 0.0000E+00 0.0000E+00 0.0000E+00",
    "   2.0000 -.1250E+01 0.4000E+01 0.7500E+00 0.2500E+00 0.0000E+00 0.2500E+00"};

// The lines with control bytes in the columns the layout skips: column 1 and
// the one before each amplitude.
std::vector<std::string> withControlBytesInSkippedColumns(std::vector<std::string> lines) {
  static constexpr char kBytes[] = {'\0', '\t', '\x1b', '\x7f', '\r', '\x01', '\xff'};
  for (std::string &line : lines)
    for (int field = 0; field < kSampleLineValues; ++field)
      line.at(sampleLineField(field).start - 1) = kBytes[field];
  return lines;
}

struct SingleTraceCase {
  const char *name;
  std::string title;
  std::string parameterLine;
  std::string header; // the trace header line
  std::vector<std::string> samples;
  std::vector<std::string> parameters; // never empty: no help text
  std::string parLine;                 // the plot-parameter files' first line
  std::string code;                    // the trace files' names, e.g. "0123a045"
  std::string countAndInterval;
  std::array<std::string, 3> data; // the data lines of the e, n and z files
};

SingleTraceCase sevenSamples() {
  // Sample j: column 1 = -j/2 (north), column 2 = j (east), column 3 = j/8.
  std::vector<std::string> lines;
  for (int j = 1; j <= 7; ++j)
    lines.push_back(
        sampleLine(decimalText(0.05 * (j - 1)), {decimalText(-0.5 * j), decimalText(j),
                                                 decimalText(0.125 * j), "0.0", "0.0", "0.0"}));
  return {"SevenSamplesFillTwoDataLines",
          "Seven samples",
          parameterLine("7", "1", "0.0", "0.3"),
          traceHeaderLine("5.0", "0.0"),
          lines,
          {"0"},
          "0,  1, 24.0, 15.0,  1,       7, 0.8",
          "0050a000",
          countLine("7", "0.050000"),
          {"0.1000E+010.2000E+010.3000E+010.4000E+010.5000E+01\n"
           "0.6000E+010.7000E+01\n",
           "-.5000E+00-.1000E+01-.1500E+01-.2000E+01-.2500E+01\n"
           "-.3000E+01-.3500E+01\n",
           "0.1250E+000.2500E+000.3750E+000.5000E+000.6250E+00\n"
           "0.7500E+000.8750E+00\n"}};
}

SingleTraceCase oneSample(const char *name, const char *startTime, const char *endTime,
                          const char *interval) {
  return {name,
          "One sample",
          parameterLine("1", "1", startTime, endTime),
          traceHeaderLine("15.0", "0.0"),
          {sampleLine("1.0", {"0.5", "-0.25", "1.0", "0.0", "0.0", "0.0"})},
          {"0"},
          "0,  1, 24.0, 15.0,  1,       1, 0.8",
          "0150a000",
          countLine("1", interval),
          {"-.2500E+00\n", "0.5000E+00\n", "0.1000E+01\n"}};
}

SingleTraceCase limitOf100On2048Samples() {
  // Sample j: north j, east -j (column 5), vertical 2j (columns 3 and 6).
  SingleTraceCase c{"LimitOf100On2048Samples",
                    "2048 samples, limited to 100",
                    parameterLine("2048", "1", "0.0", "1023.5"),
                    traceHeaderLine("50.0", "0.0"),
                    {},
                    {"0", "100"},
                    "0,  1, 24.0, 15.0,  1,    2048, 0.8",
                    "0500a000",
                    "       100(5e10.4)              0.500000",
                    {}};
  for (int j = 1; j <= 2048; ++j) {
    const std::string value = decimalText(j);
    c.samples.push_back(sampleLine(decimalText(0.5 * (j - 1), 2),
                                   {value, "0.0", value, "0.0", decimalText(-j), value}));
  }
  const std::array<int, 3> factors = {-1, 1, 2};
  for (std::size_t component = 0; component < 3; ++component)
    for (int j = 1; j <= 100; ++j)
      c.data[component] += wholeNumberE104(factors[component] * j) + (j % 5 == 0 ? "\n" : "");
  return c;
}

std::vector<SingleTraceCase> singleTraceCases() {
  const std::array<std::string, 3> basicData = {
      "0.1500E+010.2000E+010.2500E+010.3500E+010.4000E+01\n",
      "0.0000E+000.3000E+010.0000E+000.5000E+01-.1000E+01\n",
      "0.4000E+010.2000E+010.0000E+000.1000E+010.1000E+01\n"};
  return {
      // The parameter line ends after the start time: the end time reads 0, so
      // the interval is (0 - -1) / 2. The trace header ends after the distance:
      // azimuth 0. The last sample line ends after column 4: column 5 and 6 read 0.
      {"ShortLinesReadAsPaddedWithBlanks",
       "Short lines",
       "nsa=    3 nr=  1   t0=   -1.0000",
       "dis=      60.0",
       {sampleLine("-1.0", {"0.5", "0.0", "0.0", "0.0", "0.0", "2.0"}),
        sampleLine("-0.5", {"1.0", "-0.5", "0.0", "0.0", "0.0", "2.0"}),
        sampleLine("0.0", {"1.25", "0.0", "2.0", "0.25", "9.0", "9.0"}).substr(0, 53)},
       {"0"},
       "0,  1, 24.0, 15.0,  1,       3, 0.8",
       "0600a000",
       countLine("3", "0.500000"),
       {"0.0000E+00-.5000E+000.0000E+00\n", "0.5000E+000.1000E+010.1500E+01\n",
        "0.2000E+010.2000E+010.2000E+01\n"}},
      // Distance digits 123 read 0.0123: code 0000. Azimuth digits 4500 read
      // 45.00. Time fields 0 and 200 read 0 and 0.02: interval 0.01. Amplitude
      // fields "10000" and "12500" read 1.0 and 1.25; exponent forms and a
      // blank field too.
      {"FieldsWithoutPointHaveImpliedDecimals",
       "Implied decimals",
       parameterLine("3", "1", "0", "200"),
       traceHeaderLine("123", "4500"),
       {sampleLine("0", {"10000", "0", "12500", "0", "0", ""}),           // h1 1, z 1.25
        sampleLine("100", {"2.0", "0.0", "0.5E+00", "0", "0", "-2.0D0"}), // h1 2, z -1.5
        sampleLine("200", {"0.3E+1", "0", "5.0-1", "0", "0", "+0.25"})},  // h1 3, z 0.75
       {"0"},
       "0,  1, 24.0, 15.0,  1,       3, 0.8",
       "0000a045",
       countLine("3", "0.010000"),
       {"0.7071E+000.1414E+010.2121E+01\n", "0.7071E+000.1414E+010.2121E+01\n",
        "0.1250E+01-.1500E+010.7500E+00\n"}},
      sevenSamples(),
      // One sample per trace: the interval (end - start) / 0 is unbounded.
      oneSample("OneSampleAfterTheStartGivesInfinity", "1.0", "2.0", "  Infinity"),
      oneSample("OneSampleAtTheStartGivesNaN", "1.0", "1.0", "       NaN"),
      oneSample("OneSampleBeforeTheStartGivesMinusInfinity", "2.0", "1.0", " -Infinity"),
      limitOf100On2048Samples(),
      // The producer's shape: the same values as the basic fixture's plain
      // fields, so the same files.
      {"BasicFixtureInTheProducersShape",
       kBasicTitle,
       kBasicLine2,
       kBasicHeader,
       kBasicSamplesInTheProducersShape,
       {"0"},
       kBasicParLine,
       "0250a000",
       countLine("5", "0.500000"),
       basicData},
      {"ProducersShapeWithControlBytesInSkippedColumns",
       kBasicTitle,
       kBasicLine2,
       kBasicHeader,
       withControlBytesInSkippedColumns(kBasicSamplesInTheProducersShape),
       {"0"},
       kBasicParLine,
       "0250a000",
       countLine("5", "0.500000"),
       basicData},
      // The fit over 3 samples of the BaselineTrend group, limited to 4.
      {"ProducersShapeWithBaselineAndLimit",
       kBasicTitle,
       kBasicLine2,
       kBasicHeader,
       kBasicSamplesInTheProducersShape,
       {"3", "4"},
       kBasicParLine,
       "0250a000",
       countLine("4", "0.500000"),
       {"0.0000E+000.0000E+000.0000E+000.5000E+00\n", "-.1000E+010.2000E+01-.1000E+010.4000E+01\n",
        "0.0000E+000.0000E+000.0000E+000.3000E+01\n"}},
      // Amplitudes of four significant digits and their exponents; columns 4
      // to 6 are zero, so each component is one column as read, and four
      // digits read into a float write back as they stand.
      {"ProducersShapeOfFourDigitsAndTheirExponents",
       "Four-digit amplitudes",
       parameterLine("3", "1", "0.0", "0.02"),
       traceHeaderLine("12.5", "0.0"),
       {"   0.0000 0.4356E-01 0.2370E-01 -.3368E-01 0.0000E+00 0.0000E+00 0.0000E+00",
        "   0.0100 -.5031E-02 0.2659E-01 -.1848E-01 0.0000E+00 0.0000E+00 0.0000E+00",
        "   0.0200 0.1234E+02 -.9999E-05 0.2500E+01 0.0000E+00 0.0000E+00 0.0000E+00"},
       {"0"},
       "0,  1, 24.0, 15.0,  1,       3, 0.8",
       "0125a000",
       countLine("3", "0.010000"),
       {"0.2370E-010.2659E-01-.9999E-05\n", "0.4356E-01-.5031E-020.1234E+02\n",
        "-.3368E-01-.1848E-010.2500E+01\n"}},
  };
}

void PrintTo(const SingleTraceCase &c, std::ostream *os) {
  *os << c.name;
}

class SingleTraceE2E : public ::testing::TestWithParam<SingleTraceCase> {};

std::string listingOf(const SingleTraceCase &c) {
  std::vector<std::string> lines = {c.title, c.parameterLine, c.header};
  lines.insert(lines.end(), c.samples.begin(), c.samples.end());
  return joinLines(lines);
}

RunExpectation expectedRun(const SingleTraceCase &c) {
  return completeRun(false, c.title, c.parameterLine, c.parLine,
                     {{c.header, c.code, c.countAndInterval, c.data}});
}

TEST_P(SingleTraceE2E, WritesTheWorkedOutFiles) {
  const SingleTraceCase &c = GetParam();
  Scratch workspace;
  workspace.writeListing(listingOf(c));
  expectCompleteRun(workspace, workspace.run(c.parameters), expectedRun(c));
}

INSTANTIATE_TEST_SUITE_P(Runs, SingleTraceE2E, ::testing::ValuesIn(singleTraceCases()),
                         [](const ::testing::TestParamInfo<SingleTraceCase> &info) {
                           return std::string(info.param.name);
                         });

// What the rows above rely on of their own fixtures.
TEST(SingleTraceFixtures, HaveTheShapesTheirRowsName) {
  EXPECT_EQ(wholeNumberE104(-7), "-.7000E+01");
  EXPECT_EQ(wholeNumberE104(100), "0.1000E+03");
  EXPECT_EQ(wholeNumberE104(25), "0.2500E+02");
  std::map<std::string, SingleTraceCase> rows;
  for (SingleTraceCase &c : singleTraceCases())
    rows.emplace(c.name, std::move(c));
  EXPECT_EQ(rows.at("ShortLinesReadAsPaddedWithBlanks").parameterLine.size(), 32u);
  const SingleTraceCase &limited = rows.at("LimitOf100On2048Samples");
  EXPECT_EQ(limited.countAndInterval, countLine("100", "0.500000"));
  for (const std::string &data : limited.data)
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 20);
  // Every line of the producer's shape is one the converter's fast path takes.
  for (const char *name :
       {"BasicFixtureInTheProducersShape", "ProducersShapeWithControlBytesInSkippedColumns",
        "ProducersShapeWithBaselineAndLimit", "ProducersShapeOfFourDigitsAndTheirExponents"})
    for (const std::string &line : rows.at(name).samples) {
      float values[kSampleLineValues];
      EXPECT_TRUE(portable::readUsualLine(line, values[0], &values[1])) << name << ": " << line;
    }
}

TEST(TraceFilesE2E, FilesOfAnEarlierRunAreReplacedWhole) {
  // Longer, shorter and empty files of the same names: each ends up exactly
  // as in an empty talvek/, nothing of the old text left behind.
  const SingleTraceCase c = sevenSamples();
  Scratch workspace;
  workspace.writeListing(listingOf(c));
  workspace.write(tracePath(c.code, 'e'), std::string(5000, 'x') + "\n");
  workspace.write(tracePath(c.code, 'n'), "x");
  workspace.write(tracePath(c.code, 'z'), "");
  expectCompleteRun(workspace, workspace.run(c.parameters), expectedRun(c));
}

TEST(TraceFilesE2E, AWriteThatFailsOverAnEarlierFileLeavesNothingOfItsText) {
  // A trace file written over in place that fails part-way (here at a file
  // size limit below the new file's length) must not end as the new text's
  // head before the old text's tail: what is left is a head of the new text.
  Scratch workspace;
  const std::string listing =
      workspace.writeListing(SyntheticListing{.samplesPerTrace = 2000, .endTime = 19.99});
  ASSERT_EQ(workspace.run({"0"}).exitStatus, 0);
  const std::vector<std::string> limited = {"0", "1000"};
  std::map<std::string, std::string> expected;
  {
    Scratch fresh;
    fresh.writeListing(listing);
    ASSERT_EQ(fresh.run(limited).exitStatus, 0);
    expected = fresh.producedFiles();
  }

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 4096; // beyond the console, within the first trace file
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult result = workspace.run(limited);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousSignal);

  // The run stops at the trace's first file, its east component, and names it.
  const auto east = std::find_if(expected.begin(), expected.end(), [](const auto &file) {
    return file.first.starts_with("talvek/") && file.first.ends_with(".e");
  });
  ASSERT_NE(east, expected.end());
  const std::string &failed = east->first;
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.console.find(failed + ": cannot write: File too large"), std::string::npos)
      << result.console;
  const std::string left = readWholeFile(workspace.work() / failed);
  EXPECT_LT(left.size(), expected.at(failed).size());
  EXPECT_TRUE(expected.at(failed).starts_with(left)) << failed << " holds " << left.size();
}

// ---------------------------------------------------------------------------
// Baseline trend removal, on the basic fixture with a fit over 3 samples:
// s1 = 6, s2 = 14, d = 6, all exact.
//   east 1.5 2 2.5 | 3.5 4:  a = 1, b = 0.5  -> 0 0 0 0.5 0.5
//   north 0 3 0 | 5 -1:      a = 1, b = 0    -> -1 2 -1 4 -2
//   vertical 4 2 0 | 1 1:    a = 6, b = -2   -> 0 0 0 3 5

TEST(BaselineTrendE2E, FitOverThreeSamplesRemovesTheLineFromTheWholeTrace) {
  const RunExpectation expected =
      completeRun(false, kBasicTitle, kBasicLine2, kBasicParLine,
                  {basicTrace("5", {"0.0000E+000.0000E+000.0000E+000.5000E+000.5000E+00\n",
                                    "-.1000E+010.2000E+01-.1000E+010.4000E+01-.2000E+01\n",
                                    "0.0000E+000.0000E+000.0000E+000.3000E+010.5000E+01\n"})});
  // A limit of 0 or at least the sample count leaves all five samples.
  expectBasicRuns({{"3"}, {"3", "0"}, {"3", "5"}, {"3,x", "9"}}, expected);
}

TEST(BaselineTrendE2E, LimitBelowTheBaselineCountKeepsTheFitOfTheFullTrace) {
  const RunExpectation expected =
      completeRun(false, kBasicTitle, kBasicLine2, kBasicParLine,
                  {basicTrace("2", {"0.0000E+000.0000E+00\n", "-.1000E+010.2000E+01\n",
                                    "0.0000E+000.0000E+00\n"})});
  Scratch unlimited;
  unlimited.writeListing(joinLines(basicListingLines()));
  ASSERT_EQ(unlimited.run({"3"}).exitStatus, 0);
  const std::map<std::string, std::string> unlimitedFiles = unlimited.producedFiles();

  const std::vector<std::vector<std::string>> cases = {{"3", "2"}, {" 3 ", "2,7"}};
  for (const std::vector<std::string> &parameters : cases) {
    SCOPED_TRACE(::testing::PrintToString(parameters));
    Scratch workspace;
    workspace.writeListing(joinLines(basicListingLines()));
    expectCompleteRun(workspace, workspace.run(parameters), expected);
    // The two written samples are the first two of the same run without a limit.
    for (char letter : kLetters) {
      const std::string path = tracePath("0250a000", letter);
      const auto limitedFile = workspace.producedFiles()[path];
      const auto unlimitedFile = unlimitedFiles.find(path);
      ASSERT_NE(unlimitedFile, unlimitedFiles.end()) << path;
      const std::size_t limitedData = limitedFile.rfind('\n', limitedFile.size() - 2) + 1;
      const std::size_t unlimitedData =
          unlimitedFile->second.rfind('\n', unlimitedFile->second.size() - 2) + 1;
      EXPECT_EQ(limitedFile.substr(limitedData, 20),
                unlimitedFile->second.substr(unlimitedData, 20))
          << path;
    }
  }
}

TEST(BaselineTrendE2E, CountOfOneStopsBeforeTheListingIsOpened) {
  for (const std::vector<std::string> &parameters :
       std::vector<std::vector<std::string>>{{"1"}, {"1", "4"}}) {
    SCOPED_TRACE(::testing::PrintToString(parameters));
    Scratch workspace;
    workspace.writeListing(joinLines(basicListingLines()));
    expectStoppedRun(
        workspace, workspace.run(parameters),
        stopBeforeAnyFile(kConsoleStart +
                          "baseline count 1: a baseline line needs at least two samples\n"));
  }
}

TEST(BaselineTrendE2E, CountBeyondTheTraceStopsBeforeItsFirstFile) {
  struct Case {
    std::vector<std::string> parameters;
    const char *message;
  };
  const Case cases[] = {
      {{"6"}, "baseline count 6 exceeds the 5 samples per trace of the listing"},
      {{"6", "2"}, "baseline count 6 exceeds the 5 samples per trace of the listing"},
      {{"16500"}, "baseline count 16500 exceeds the 5 samples per trace of the listing"},
      {{"16501"}, "baseline count 16501 exceeds the capacity of 16500 samples"},
      {{"2147483647", "3"}, "baseline count 2147483647 exceeds the capacity of 16500 samples"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Scratch workspace;
    workspace.writeListing(joinLines(basicListingLines()));
    StopExpectation expected;
    expected.console = kConsoleStart + listingHeaderEcho(kBasicTitle, kBasicLine2) +
                       traceHeaderEcho(kBasicHeader) + c.message + "\n";
    expected.parFilesCreated = true;
    expected.parameterLine = kBasicParLine;
    expectStoppedRun(workspace, workspace.run(c.parameters), expected);
  }
  // A baseline count equal to the samples per trace is accepted.
  Scratch workspace;
  workspace.writeListing(joinLines(basicListingLines()));
  const RunResult run = workspace.run({"5"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.console.ends_with(writingLine("0250a000", 'z') + kClosingText)) << run.console;
  EXPECT_EQ(workspace.producedFiles().size(), 6u);
}

// ---------------------------------------------------------------------------
// Stops

// The basic fixture up to the trace header echo, as far as the console goes.
std::string basicConsoleThroughTraceHeader() {
  return kConsoleStart + listingHeaderEcho(kBasicTitle, kBasicLine2) +
         traceHeaderEcho(kBasicHeader);
}

TEST(StopsE2E, UnreadableFieldNamesLineColumnsAndText) {
  struct Case {
    std::size_t line; // 1-based line of the basic fixture that is replaced
    std::string replacement;
    std::string message;
  };
  const Case cases[] = {
      {2, parameterLine("12x45", "1", "0.0", "2.0"),
       "zotrema.sig line 2, columns 5-9: \"12x45\" is not an integer"},
      {2, parameterLine("5", "1", "0.0", "2.0.0E+000"),
       "zotrema.sig line 2, columns 40-49: \"2.0.0E+000\" is not a number"},
      {3, traceHeaderLine("25.0.00000", "0.0"),
       "zotrema.sig line 3, columns 5-14: \"25.0.00000\" is not a number"},
      {5, sampleLine("0.5", {"1.0", "2.0", "0.12x4E+01", "2.0", "0.0", "0.0"}),
       "zotrema.sig line 5, columns 33-42: \"0.12x4E+01\" is not a number"},
      {8, sampleLine("2.00q000", {"-1.25", "4.0", "0.75", "0.25", "0.0", "0.25"}),
       "zotrema.sig line 8, columns 2-9: \"2.00q000\" is not a number"},
      {8, sampleLine("2.0", {"-1.25", "4.0", "0.75", "0.25", "0.0", "0.25E+01E1"}),
       "zotrema.sig line 8, columns 66-75: \"0.25E+01E1\" is not a number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> lines = basicListingLines();
    lines[c.line - 1] = c.replacement;
    Scratch workspace;
    workspace.writeListing(joinLines(lines));
    StopExpectation expected;
    expected.parFilesCreated = true;
    if (c.line == 2) {
      // The parameter line is echoed before its values are read.
      expected.console = kConsoleStart + listingHeaderEcho(kBasicTitle, c.replacement);
    } else {
      expected.console =
          kConsoleStart + listingHeaderEcho(kBasicTitle, kBasicLine2) + traceHeaderEcho(lines[2]);
      expected.parameterLine = kBasicParLine;
    }
    expected.console += c.message + "\n";
    expectStoppedRun(workspace, workspace.run({"0"}), expected);
  }
}

TEST(StopsE2E, ListingEndingEarlyNamesTheMissingLine) {
  const std::vector<std::string> basic = basicListingLines();
  struct Case {
    std::size_t linesKept;
    std::string consoleBefore;
    const char *message;
    bool parameterLineWritten;
  };
  const Case cases[] = {
      {0, kConsoleStart, "zotrema.sig line 1: the listing ends early, expected the title line",
       false},
      {1, kConsoleStart + padded(kBasicTitle, 72) + "\n",
       "zotrema.sig line 2: the listing ends early, expected the parameter line", false},
      {2, kConsoleStart + listingHeaderEcho(kBasicTitle, kBasicLine2),
       "zotrema.sig line 3: the listing ends early, expected the header line of trace 1", true},
      {6, basicConsoleThroughTraceHeader(),
       "zotrema.sig line 7: the listing ends early, expected sample line 4 of trace 1", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Scratch workspace;
    workspace.writeListing(
        joinLines(std::vector<std::string>(basic.begin(), basic.begin() + c.linesKept)));
    StopExpectation expected;
    expected.console = c.consoleBefore + c.message + "\n";
    expected.parFilesCreated = true;
    expected.parameterLine = c.parameterLineWritten ? kBasicParLine : "";
    expectStoppedRun(workspace, workspace.run({"0"}), expected);
  }
}

TEST(StopsE2E, ListingEndingBeforeTheSecondTraceKeepsTheFirstTracesFiles) {
  // The basic fixture announcing two traces: the first is written in full.
  std::vector<std::string> lines = basicListingLines();
  lines[1] = parameterLine("5", "2", "0.0", "2.0");
  const RunExpectation first =
      completeRun(false, kBasicTitle, lines[1], "0,  2, 24.0, 15.0,  1,       5, 0.8",
                  {basicTrace("5", {"0.1500E+010.2000E+010.2500E+010.3500E+010.4000E+01\n",
                                    "0.0000E+000.3000E+010.0000E+000.5000E+01-.1000E+01\n",
                                    "0.4000E+010.2000E+010.0000E+000.1000E+010.1000E+01\n"})});
  StopExpectation expected;
  expected.console =
      first.console.substr(0, first.console.size() - kClosingText.size()) +
      "zotrema.sig line 9: the listing ends early, expected the header line of trace 2\n";
  for (char letter : kLetters) {
    expected.traceFiles[tracePath("0250a000", letter)] =
        first.files.at(tracePath("0250a000", letter));
  }
  expected.parFilesCreated = true;
  expected.parameterLine = "0,  2, 24.0, 15.0,  1,       5, 0.8";
  for (std::size_t c = 0; c < 3; ++c) {
    expected.parNames[c] = traceName("0250a000", kLetters[c]) + "\n";
  }
  Scratch workspace;
  workspace.writeListing(joinLines(lines));
  expectStoppedRun(workspace, workspace.run({"0"}), expected);
}

TEST(StopsE2E, MissingListingCreatesNoPlotParameterFile) {
  Scratch workspace;
  expectStoppedRun(workspace, workspace.run({}),
                   stopBeforeAnyFile(kConsoleStart + kHelpText +
                                     "zotrema.sig: cannot open: No such file or directory\n"));
}

TEST(StopsE2E, MissingTraceDirectoryStopsBeforeTheWritingLine) {
  Scratch workspace;
  workspace.writeListing(joinLines(basicListingLines()));
  workspace.removeTraceDirectory();
  StopExpectation expected;
  expected.console = basicConsoleThroughTraceHeader() +
                     "talvek/r0250a000.e: cannot create: No such file or directory\n";
  expected.parFilesCreated = true;
  expected.parameterLine = kBasicParLine;
  expectStoppedRun(workspace, workspace.run({"0"}), expected);
}

TEST(StopsE2E, RunstringParameterThatIsNotAnIntegerOrBlank) {
  struct Case {
    std::vector<std::string> parameters;
    const char *message;
  };
  const Case cases[] = {
      {{"x5"}, "runstring parameter 1: \"x5\" is not an integer"},
      {{"12abc,4"}, "runstring parameter 1: \"12abc\" is not an integer"},
      {{"3", "1.5"}, "runstring parameter 2: \"1.5\" is not an integer"},
      {{"99999999999"},
       "runstring parameter 1: \"99999999999\" is out of the 32-bit integer range"},
      {{""}, "runstring parameter 1 is blank"},
      {{"   "}, "runstring parameter 1 is blank"},
      {{"2", ""}, "runstring parameter 2 is blank"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Scratch workspace;
    workspace.writeListing(joinLines(basicListingLines()));
    expectStoppedRun(workspace, workspace.run(c.parameters),
                     stopBeforeAnyFile(kConsoleStart + c.message + "\n"));
  }
}

TEST(StopsE2E, TraceBeyondCapacityStopsAtIts16501stSampleLine) {
  // Header lines 1-2, trace header line 3, sample j on line 3 + j.
  const std::string title = "More samples than the converter holds";
  const std::string line2 = parameterLine("16501", "1", "0.0", "165.0");
  const std::string header = traceHeaderLine("25.0", "0.0");
  std::string listing = joinLines({title, line2, header});
  const std::string sample = sampleLine("0.0", {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}) + "\n";
  for (int j = 1; j <= 16501; ++j) {
    listing += sample;
  }
  Scratch workspace;
  workspace.writeListing(listing);
  StopExpectation expected;
  expected.console = kConsoleStart + listingHeaderEcho(title, line2) + traceHeaderEcho(header) +
                     "zotrema.sig line 16504: trace 1 has more than 16500 samples\n";
  expected.parFilesCreated = true;
  expected.parameterLine = "0,  1, 24.0, 15.0,  1,   16501, 0.8";
  expectStoppedRun(workspace, workspace.run({"0"}), expected);
}

} // namespace
} // namespace zk
