// SAC export end to end: every SAC file of a run read back against its trace
// file and the listing, then handed to the tools of the field (sac2mseed,
// mseed2sac, GMT with Ghostscript), which must read what we meant.

#include "output/sac_file.h"
#include "support/exact_fields.h"
#include "support/listing_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Reading the files back

std::uint32_t wordAt(const std::string &bytes, std::size_t offset) {
  std::uint32_t word = 0;
  for (std::size_t i = 4; i-- > 0;)
    word = word << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
  return word;
}

struct SacRead {
  std::string header; // the 632 header bytes
  std::vector<float> samples;

  float real(std::size_t word) const { return std::bit_cast<float>(wordAt(header, 4 * word)); }
  std::int32_t integer(std::size_t word) const {
    return static_cast<std::int32_t>(wordAt(header, 4 * word));
  }
  std::string text(std::size_t offset, std::size_t width = 8) const {
    return header.substr(offset, width);
  }
};

// Header words and character offsets of the fields checked here.
enum : std::size_t {
  kDelta = 0,
  kDepMin = 1,
  kDepMax = 2,
  kBegin = 5,
  kEnd = 6,
  kOrigin = 7,
  kDist = 50,
  kAz = 51,
  kBaz = 52,
  kGcarc = 53,
  kDepMen = 56,
  kCmpAz = 57,
  kCmpInc = 58,
  kNzYear = 70,
  kNvhdr = 76,
  kNpts = 79,
  kIfType = 85,
  kIzType = 87,
  kLeven = 105,
  kKstnm = 440,
  kKevnm = 448,
  kKcmpnm = 600,
  kKnetwk = 608,
};

// The file, checked to hold its header and exactly NPTS samples.
SacRead readSac(const fs::path &path) {
  const std::string bytes = readWholeFile(path);
  SacRead sac;
  if (bytes.size() < kSacHeaderSize) {
    ADD_FAILURE() << path << " holds " << bytes.size() << " bytes, less than a header";
    return sac;
  }
  sac.header = bytes.substr(0, kSacHeaderSize);
  const std::int32_t count = sac.integer(kNpts);
  EXPECT_EQ(bytes.size(), kSacHeaderSize + 4 * static_cast<std::size_t>(std::max(count, 0)))
      << path;
  for (std::size_t at = kSacHeaderSize; at + 4 <= bytes.size(); at += 4)
    sac.samples.push_back(std::bit_cast<float>(wordAt(bytes, at)));
  return sac;
}

struct TraceFileRead {
  std::int32_t count = 0;
  std::string interval;             // the f10.6 field of line 2
  std::vector<std::string> samples; // the e10.4 fields
};

TraceFileRead readTraceFile(const fs::path &path) {
  const std::string text = readWholeFile(path);
  TraceFileRead file;
  const std::size_t second = text.find('\n') + 1;
  file.count = std::stoi(text.substr(second, 10));
  file.interval = text.substr(second + 30, 10);
  for (std::size_t line = text.find('\n', second) + 1; line < text.size();) {
    const std::size_t end = text.find('\n', line);
    for (std::size_t field = line; field + 10 <= end; field += 10)
      file.samples.push_back(text.substr(field, 10));
    line = end + 1;
  }
  return file;
}

// ---------------------------------------------------------------------------
// One run with --sac on a synthetic listing

constexpr int kTraces = 4;
constexpr int kSamplesPerTrace = 900;
constexpr int kBaselineCount = 100;
constexpr int kSampleLimit = 700;

struct ListingTrace {
  float distance;
  float azimuth;
};

// The generated listing of kTraces traces, or of one trace for each azimuth
// given (the text of the header line's six columns) in its place.
class SacRun : public Scratch {
public:
  explicit SacRun(const std::vector<std::string> &azimuths = {})
      : traceCount_(azimuths.empty() ? kTraces : static_cast<int>(azimuths.size())) {
    SyntheticListing settings;
    settings.traceCount = traceCount_;
    settings.samplesPerTrace = kSamplesPerTrace;
    settings.seed = 10;
    settings.startTime = 1.5;
    settings.endTime = 1.5 + 0.01 * (kSamplesPerTrace - 1);
    listing_ = syntheticListingText(settings);
    for (std::size_t t = 0; t < azimuths.size(); ++t)
      listing_.replace(headerLineAt(static_cast<int>(t)) + 19, 6, rightJustified(azimuths[t], 6));
    writeListing(listing_);
  }

  const std::string &listing() const { return listing_; }

  // Title and, per trace, distance and azimuth as the listing gives them.
  std::string title() const { return listing_.substr(0, listing_.find('\n')); }
  std::vector<ListingTrace> traces() const {
    std::vector<ListingTrace> found;
    for (int t = 0; t < traceCount_; ++t) {
      const std::size_t line = headerLineAt(t);
      found.push_back(
          {std::stof(listing_.substr(line + 4, 10)), std::stof(listing_.substr(line + 19, 6))});
    }
    return found;
  }

private:
  // Where the header line of trace `t` (from 0) begins.
  std::size_t headerLineAt(int t) const {
    std::size_t line = 0;
    for (int i = 0; i < 2 + t * (kSamplesPerTrace + 1); ++i)
      line = listing_.find('\n', line) + 1;
    return line;
  }

  int traceCount_;
  std::string listing_;
};

const std::vector<std::string> kArguments = {"--sac", "sac", std::to_string(kBaselineCount),
                                             std::to_string(kSampleLimit)};

TEST(SacExport, EverySacFileMatchesItsTraceFileAndTheListing) {
  SacRun run;
  const RunResult result = run.run(kArguments);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(result.errors, "");
  const std::set<std::string> traceFiles = run.names("talvek");
  ASSERT_EQ(traceFiles.size(), 3u * kTraces);
  std::set<std::string> expectedSac;
  for (const std::string &name : traceFiles)
    expectedSac.insert(name + ".sac");
  EXPECT_EQ(run.names("sac"), expectedSac);

  const std::vector<ListingTrace> traces = run.traces();
  const std::string eventName = (run.title() + std::string(16, ' ')).substr(0, 16);
  std::set<std::string> stations;
  for (const std::string &name : traceFiles) {
    SCOPED_TRACE(name);
    const SacRead sac = readSac(run.work() / "sac" / (name + ".sac"));
    const TraceFileRead file = readTraceFile(run.work() / "talvek" / name);
    const char component = name.back();

    // Samples: the same count, each rounding, by the exact reference, to its
    // field of the trace file.
    EXPECT_EQ(sac.integer(kNpts), file.count);
    ASSERT_EQ(sac.samples.size(), file.samples.size());
    for (std::size_t i = 0; i < sac.samples.size(); ++i)
      ASSERT_EQ(exactE104Field(sac.samples[i]), file.samples[i]) << "sample " << i + 1;

    // Times: from the listing's start, at the interval of the trace file.
    char interval[16];
    std::snprintf(interval, sizeof interval, "%10.6f", sac.real(kDelta));
    EXPECT_EQ(interval, file.interval);
    EXPECT_FLOAT_EQ(sac.real(kDelta), 0.01f);
    EXPECT_EQ(sac.real(kBegin), 1.5f);
    EXPECT_FLOAT_EQ(sac.real(kEnd), 1.5f + 0.01f * (kSampleLimit - 1));
    EXPECT_EQ(sac.real(kOrigin), 0.0f);
    EXPECT_EQ(sac.integer(kIzType), 11);
    const std::array<std::int32_t, 6> reference = {
        sac.integer(kNzYear),     sac.integer(kNzYear + 1), sac.integer(kNzYear + 2),
        sac.integer(kNzYear + 3), sac.integer(kNzYear + 4), sac.integer(kNzYear + 5)};
    EXPECT_EQ(reference, (std::array<std::int32_t, 6>{1970, 1, 0, 0, 0, 0}));
    EXPECT_EQ(sac.integer(kNvhdr), 6);
    EXPECT_EQ(sac.integer(kIfType), 1);
    EXPECT_EQ(sac.integer(kLeven), 1);

    // Geometry: the station code names the trace, whose distance and azimuth it carries.
    const std::string station = sac.text(kKstnm);
    stations.insert(station);
    const int number = std::stoi(station.substr(1, 4));
    ASSERT_TRUE(station.starts_with('T') && number >= 1 && number <= kTraces) << station;
    const ListingTrace &trace = traces[static_cast<std::size_t>(number - 1)];
    EXPECT_EQ(sac.real(kDist), trace.distance);
    EXPECT_EQ(sac.real(kAz), trace.azimuth);
    EXPECT_FLOAT_EQ(sac.real(kBaz),
                    trace.azimuth < 180 ? trace.azimuth + 180 : trace.azimuth - 180);
    // Degrees of arc on a sphere of 6371 km radius.
    EXPECT_FLOAT_EQ(sac.real(kGcarc), trace.distance / (6371 * std::numbers::pi / 180));
    char code[16];
    std::snprintf(code, sizeof code, "r%04da%03d.%c", static_cast<int>(trace.distance * 10) % 10000,
                  static_cast<int>(trace.azimuth) % 1000, component);
    EXPECT_EQ(name, code);
    const std::map<char, std::pair<float, float>> orientation = {
        {'e', {90.0f, 90.0f}}, {'n', {0.0f, 90.0f}}, {'z', {0.0f, 0.0f}}};
    EXPECT_EQ(sac.real(kCmpAz), orientation.at(component).first);
    EXPECT_EQ(sac.real(kCmpInc), orientation.at(component).second);
    EXPECT_EQ(sac.text(kKcmpnm),
              std::string("BX") + static_cast<char>(std::toupper(component)) + "     ");
    EXPECT_EQ(sac.text(kKnetwk), "SY      ");
    EXPECT_EQ(sac.text(kKevnm, 16), eventName);

    // Range and mean of the samples.
    const auto [low, high] = std::minmax_element(sac.samples.begin(), sac.samples.end());
    EXPECT_EQ(sac.real(kDepMin), *low);
    EXPECT_EQ(sac.real(kDepMax), *high);
    double sum = 0;
    for (const float value : sac.samples)
      sum += value;
    EXPECT_NEAR(sac.real(kDepMen), sum / static_cast<double>(sac.samples.size()),
                1e-6 * (std::abs(*low) + std::abs(*high)));
  }
  // Three components per station, one station per trace.
  EXPECT_EQ(stations.size(), static_cast<std::size_t>(kTraces));
}

// ---------------------------------------------------------------------------
// Radial and transverse beside east, north and vertical

// Azimuths round the compass, one a trace, as a listing may give them.
const std::vector<std::string> kAzimuths = {"0.0",   "37.5",   "90.0",  "143.25", "180.0",
                                            "251.0", "300.75", "-20.0", "359.99"};

// The SAC files of each trace of a run, by trace number and component letter.
std::map<int, std::map<char, SacRead>> sacFilesByTrace(const SacRun &run) {
  std::map<int, std::map<char, SacRead>> traces;
  for (const std::string &name : run.names("sac")) {
    const SacRead sac = readSac(run.work() / "sac" / name);
    traces[std::stoi(sac.text(kKstnm).substr(1, 4))][name.at(name.size() - 5)] = sac;
  }
  return traces;
}

// The azimuth turned by `turn` degrees, within [0, 360).
double turned(float azimuth, double turn) {
  const double angle = std::fmod(azimuth + turn, 360.0);
  return angle < 0 ? angle + 360.0 : angle;
}

TEST(SacExport, RadialAndTransverseRotateIntoEastAndNorth) {
  struct Case {
    std::vector<std::string> parameters;
    std::size_t kept;
  };
  const Case cases[] = {
      {{"0"}, kSamplesPerTrace},
      {{"0", std::to_string(kSampleLimit)}, kSampleLimit},
      {{std::to_string(kBaselineCount)}, kSamplesPerTrace},
      {{std::to_string(kBaselineCount), std::to_string(kSampleLimit)}, kSampleLimit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("runstring parameters " + c.parameters.front() +
                 (c.parameters.size() > 1 ? " " + c.parameters.back() : ""));
    SacRun run(kAzimuths);
    std::vector<std::string> arguments = {"--sac", "sac", "--sac-components", "enzrt"};
    arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
    const RunResult result = run.run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.console;

    // Five SAC files a trace: those of its trace files and r, t by the same name.
    std::set<std::string> expectedNames;
    for (std::string name : run.names("talvek")) {
      expectedNames.insert(name + ".sac");
      for (const char letter : {'r', 't'}) {
        name.back() = letter;
        expectedNames.insert(name + ".sac");
      }
    }
    EXPECT_EQ(run.names("sac"), expectedNames);

    const std::vector<ListingTrace> traces = run.traces();
    const std::map<int, std::map<char, SacRead>> files = sacFilesByTrace(run);
    ASSERT_EQ(files.size(), traces.size());
    for (const auto &[number, components] : files) {
      const float azimuth = traces.at(static_cast<std::size_t>(number - 1)).azimuth;
      SCOPED_TRACE("trace " + std::to_string(number) + ", azimuth " + std::to_string(azimuth));
      ASSERT_EQ(components.size(), 5u);
      const SacRead &east = components.at('e');
      const SacRead &north = components.at('n');
      const SacRead &radial = components.at('r');
      const SacRead &transverse = components.at('t');
      for (const auto &[letter, sac, turn, channel] :
           {std::tuple{'r', &radial, 0.0, "BXR     "},
            std::tuple{'t', &transverse, 90.0, "BXT     "}}) {
        EXPECT_FLOAT_EQ(sac->real(kCmpAz), static_cast<float>(turned(azimuth, turn))) << letter;
        EXPECT_EQ(sac->real(kCmpInc), 90.0f) << letter;
        EXPECT_EQ(sac->text(kKcmpnm), channel);
        // Every other field is the east file's, but the samples' range and mean.
        for (std::size_t word = 0; word < kKcmpnm / 4; ++word)
          if (word != kDepMin && word != kDepMax && word != kDepMen && word != kCmpAz &&
              word != kCmpInc) {
            EXPECT_EQ(sac->integer(word), east.integer(word)) << letter << " word " << word;
          }
        EXPECT_EQ(sac->header.substr(kKcmpnm + 8), east.header.substr(kKcmpnm + 8)) << letter;
        ASSERT_EQ(sac->samples.size(), c.kept) << letter;
      }
      ASSERT_EQ(east.samples.size(), c.kept);
      ASSERT_EQ(north.samples.size(), c.kept);

      // The horizontal motion at each sample, in the frame of the r and t files
      // turned by their CMPAZ, is the east and north files' motion.
      const double radialAngle = radial.real(kCmpAz) * std::numbers::pi / 180;
      const double transverseAngle = transverse.real(kCmpAz) * std::numbers::pi / 180;
      double scale = 0, worst = 0;
      for (std::size_t i = 0; i < c.kept; ++i) {
        const double r = radial.samples[i], t = transverse.samples[i];
        scale = std::max(scale, std::abs(r) + std::abs(t));
        const double e = r * std::sin(radialAngle) + t * std::sin(transverseAngle);
        const double n = r * std::cos(radialAngle) + t * std::cos(transverseAngle);
        worst = std::max({worst, std::abs(e - east.samples[i]), std::abs(n - north.samples[i])});
      }
      // Rounding only: of the float angle and its cosine and sine, of each
      // stored sample and of the trend fits, each a unit in the last place or
      // so of the trace's largest motion.
      ASSERT_GT(scale, 0);
      EXPECT_LE(worst, 4 * std::numeric_limits<float>::epsilon() * scale);
    }
  }
}

// ---------------------------------------------------------------------------
// Two traces of one name

// Distances 12.3 and 1012.3 km at one azimuth give one name: the second
// trace's files replace the first's, its SAC files too, and the console says
// so, the SAC files in a line of their own after the trace files' warnings
// and only where SAC files are written.
TEST(SacExport, ATraceReplacingTheFilesOfAnEarlierOneNamesItsSacFilesToo) {
  const std::string sample = sampleLine("0.0", {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"});
  const std::string listing = joinLines({"Two of one name", parameterLine("1", "2", "0.0", "0.0"),
                                         traceHeaderLine("12.3", "45.0"), sample,
                                         traceHeaderLine("1012.3", "45.0"), sample});
  const std::string traceWarnings =
      "writing file talvek\\r0123a045.e\n"
      "warning: talvek\\r0123a045.e replaces the file of an earlier trace of the same name\n"
      "writing file talvek\\r0123a045.n\n"
      "warning: talvek\\r0123a045.n replaces the file of an earlier trace of the same name\n"
      "writing file talvek\\r0123a045.z\n"
      "warning: talvek\\r0123a045.z replaces the file of an earlier trace of the same name\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string sacWarning; // "" for none
  };
  const Case cases[] = {
      {{"0"}, ""},
      {{"--sac", "sac", "0"},
       "warning: sac/r0123a045.e.sac, sac/r0123a045.n.sac, sac/r0123a045.z.sac replace the SAC "
       "files of an earlier trace of the same name\n"},
      {{"--sac", "out/", "--sac-components", "tr", "0"},
       "warning: out/r0123a045.r.sac, out/r0123a045.t.sac replace the SAC files of an earlier "
       "trace of the same name\n"},
      {{"--sac", "sac", "--sac-components", "z", "0"},
       "warning: sac/r0123a045.z.sac replaces the SAC file of an earlier trace of the same "
       "name\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] + " " + c.arguments.end()[-2] : "no SAC");
    Scratch run;
    run.writeListing(listing);
    const RunResult result = run.run(c.arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    const std::string secondTrace = traceHeaderLine("1012.3", "45.0");
    const std::size_t at = result.console.find(secondTrace);
    ASSERT_NE(at, std::string::npos) << result.console;
    const std::size_t after = result.console.find('\n', at) + 1;
    EXPECT_EQ(result.console.substr(after, traceWarnings.size() + c.sacWarning.size() + 1),
              traceWarnings + c.sacWarning + "\n");
    // The files left are the second trace's.
    if (c.arguments.size() > 1)
      for (const std::string &name : run.names(c.arguments[1])) {
        EXPECT_EQ(readSac(run.work() / c.arguments[1] / name).text(kKstnm), "T0002   ") << name;
      }
  }
}

// ---------------------------------------------------------------------------
// The tools of the field

struct CommandResult {
  int status = -1;
  std::string output; // standard output and standard error
};

CommandResult runCommand(const std::string &command) {
  CommandResult result;
  std::FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return result;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;)
    result.output.append(block, n);
  result.status = ::pclose(pipe);
  return result;
}

bool haveTool(const char *tool) {
  return runCommand(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

// The path in single quotes for the shell (scratch paths hold no quote).
std::string quotedPath(const fs::path &path) {
  std::string text(1, '\'');
  text.append(path.string()).push_back('\'');
  return text;
}

// Every component of every trace, radial and transverse too.
const std::vector<std::string> kEveryComponent = {"--sac",
                                                  "sac",
                                                  "--sac-components",
                                                  "enzrt",
                                                  std::to_string(kBaselineCount),
                                                  std::to_string(kSampleLimit)};

// The SAC file `name` in the run's sac/ packed by sac2mseed and written back
// by mseed2sac: the same codes, interval and float bits; the file written back.
SacRead expectMiniSeedRoundTrip(const Scratch &run, const std::string &name) {
  const SacRead sac = readSac(run.work() / "sac" / name);
  const fs::path back = run.work() / ("back-" + name);
  fs::create_directory(back);
  // sac2mseed exits 0 even on a file it cannot read: its report is the check.
  const CommandResult toMseed = runCommand("sac2mseed -e 4 -o " + quotedPath(back / "x.mseed") +
                                           " " + quotedPath(run.work() / "sac" / name));
  int traces = 0, samples = 0;
  const std::size_t report = toMseed.output.find("Packed ");
  if (report == std::string::npos ||
      std::sscanf(toMseed.output.c_str() + report, "Packed %d trace(s) of %d samples", &traces,
                  &samples) != 2) {
    ADD_FAILURE() << toMseed.output;
    return {};
  }
  EXPECT_EQ(traces, 1);
  EXPECT_EQ(samples, sac.integer(kNpts)) << toMseed.output;

  const CommandResult toSac = runCommand("cd " + quotedPath(back) + " && mseed2sac x.mseed");
  EXPECT_EQ(toSac.status, 0) << toSac.output;
  std::vector<fs::path> written;
  for (const fs::directory_entry &entry : fs::directory_iterator(back))
    if (entry.path().extension() == ".SAC")
      written.push_back(entry.path());
  if (written.size() != 1u) {
    ADD_FAILURE() << toSac.output;
    return {};
  }
  // The network, station and channel codes reach the miniSEED record.
  EXPECT_EQ(written[0].filename().string().substr(0, 13),
            "SY." + sac.text(kKstnm).substr(0, 5) + ".." + sac.text(kKcmpnm).substr(0, 3));
  SacRead again = readSac(written[0]);
  EXPECT_FLOAT_EQ(again.real(kDelta), sac.real(kDelta));
  EXPECT_EQ(again.samples.size(), sac.samples.size());
  if (again.samples.size() == sac.samples.size()) {
    EXPECT_EQ(std::memcmp(again.samples.data(), sac.samples.data(), 4 * sac.samples.size()), 0)
        << "the float bits changed on their way through miniSEED";
  }
  return again;
}

std::string missingMiniSeedTool() {
  for (const char *tool : {"sac2mseed", "mseed2sac"})
    if (!haveTool(tool))
      return std::string(tool) + " not found: install the Debian package " + tool;
  return "";
}

TEST(SacExportTools, MiniSeedRoundTripKeepsEverySampleBit) {
  if (const std::string missing = missingMiniSeedTool(); !missing.empty())
    GTEST_SKIP() << missing;
  SacRun run;
  const RunResult result = run.run(kEveryComponent);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  ASSERT_EQ(run.names("sac").size(), 5u * kTraces);
  for (const std::string &name : run.names("sac")) {
    SCOPED_TRACE(name);
    expectMiniSeedRoundTrip(run, name);
  }
}

// A listing of one sample per trace has no sampling interval (0/0, or x/0
// when its end time differs from its start): its SAC files carry an interval
// of 1 s, which the tools take, and the sample at the listing's start time.
TEST(SacExportTools, OneSampleListingGoesThroughMiniSeed) {
  if (const std::string missing = missingMiniSeedTool(); !missing.empty())
    GTEST_SKIP() << missing;
  for (const char *endTime : {"2.5", "3.0"}) {
    SCOPED_TRACE(std::string("end time ") + endTime);
    Scratch run;
    run.writeListing(joinLines({"One sample", parameterLine("1", "1", "2.5", endTime),
                                traceHeaderLine("12.3", "45.0"),
                                sampleLine("2.5", {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"})}));
    const RunResult result = run.run({"--sac", "sac", "0"});
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    for (const std::string &name : run.names("sac")) {
      SCOPED_TRACE(name);
      const SacRead sac = readSac(run.work() / "sac" / name);
      EXPECT_EQ(sac.integer(kNpts), 1);
      EXPECT_EQ(sac.real(kDelta), 1.0f);
      EXPECT_EQ(sac.real(kBegin), 2.5f);
      EXPECT_EQ(sac.real(kEnd), 2.5f);
      const SacRead again = expectMiniSeedRoundTrip(run, name);
      EXPECT_EQ(again.real(kDelta), 1.0f);
      EXPECT_EQ(again.real(kBegin), 0.0f) << "mseed2sac counts from the record's start";
    }
  }
}

// The ink of a PostScript file, in points: left, bottom, right, top.
std::array<double, 4> inkBox(const CommandResult &bbox) {
  std::array<double, 4> box{};
  const std::size_t line = bbox.output.find("%%HiResBoundingBox:");
  if (line == std::string::npos ||
      std::sscanf(bbox.output.c_str() + line, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0],
                  &box[1], &box[2], &box[3]) != 4)
    ADD_FAILURE() << "no bounding box in: " << bbox.output;
  return box;
}

// Draws `files` (a glob under the working directory) with gmt sac, time on x
// from the first to the last kept sample, on y each trace at its place along
// `axis` (-Ek: DIST in km, -Ed: GCARC in degrees), `places` the traces'
// places; no frame, so that all the ink is the seismograms. Each trace must
// be drawn at its place, at most 1 cm (-M) above or below it, from its first
// sample at the left edge to its last at the right.
void expectDrawnAtTheirPlaces(const SacRun &run, const std::string &files, const std::string &axis,
                              const std::vector<double> &places, double margin) {
  const auto [nearest, farthest] = std::minmax_element(places.begin(), places.end());
  const double start = 1.5, end = 1.5 + 0.01 * (kSampleLimit - 1);
  const double south = std::floor(*nearest) - margin, north = std::ceil(*farthest) + margin;
  const std::string region = "-R" + std::to_string(start) + "/" + std::to_string(end) + "/" +
                             std::to_string(south) + "/" + std::to_string(north);
  const fs::path session = run.work() / ("gmt-session" + axis);
  fs::create_directory(session);
  const CommandResult gmt = runCommand(
      "cd " + quotedPath(run.work()) + " && export GMT_TMPDIR=" + quotedPath(session) +
      " && gmt begin section" + axis + " ps && gmt sac " + files + " -JX15c/10c " + region + " " +
      axis + " -M1c -W0.5p --MAP_ORIGIN_X=2c --MAP_ORIGIN_Y=2c && gmt end");
  ASSERT_EQ(gmt.status, 0) << gmt.output;
  const fs::path picture = run.work() / ("section" + axis + ".ps");
  ASSERT_TRUE(readWholeFile(picture).starts_with("%!PS-Adobe")) << gmt.output;
  const std::array<double, 4> ink =
      inkBox(runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + quotedPath(picture)));

  constexpr double kPointsPerCm = 72 / 2.54;
  const double origin = 2 * kPointsPerCm;
  const auto height = [&](double place) {
    return origin + (place - south) / (north - south) * 10 * kPointsPerCm;
  };
  const double amplitude = 1 * kPointsPerCm + 1;
  EXPECT_NEAR(ink[0], origin, 2) << "left edge";
  EXPECT_NEAR(ink[2], origin + 15 * kPointsPerCm, 2) << "right edge";
  EXPECT_LE(ink[1], height(*nearest)) << "bottom";
  EXPECT_GE(ink[1], height(*nearest) - amplitude) << "bottom";
  EXPECT_GE(ink[3], height(*farthest)) << "top";
  EXPECT_LE(ink[3], height(*farthest) + amplitude) << "top";
}

// The vertical files by their distance in km, the radial and the transverse
// ones by their distance in degrees of arc (GCARC), as a section over the
// globe is drawn.
TEST(SacExportTools, GmtDrawsTheRecordSectionByDistanceInKmAndDegrees) {
  if (!haveTool("gmt"))
    GTEST_SKIP() << "gmt not found: install the Debian package gmt";
  if (!haveTool("gs"))
    GTEST_SKIP() << "gs not found: install the Debian package ghostscript";
  SacRun run;
  const RunResult result = run.run(kEveryComponent);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<double> kilometres, degrees;
  for (const ListingTrace &trace : run.traces()) {
    kilometres.push_back(trace.distance);
    degrees.push_back(trace.distance / (6371 * std::numbers::pi / 180));
  }
  {
    SCOPED_TRACE("vertical, -Ek");
    expectDrawnAtTheirPlaces(run, "sac/*.z.sac", "-Ek", kilometres, 100);
  }
  for (const char *files : {"sac/*.r.sac", "sac/*.t.sac"}) {
    SCOPED_TRACE(std::string(files) + ", -Ed");
    expectDrawnAtTheirPlaces(run, files, "-Ed", degrees, 1);
  }
}

} // namespace
} // namespace zk
