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
#include <map>
#include <set>
#include <string>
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

constexpr SyntheticListing kSacListing{.traceCount = kTraces,
                                       .samplesPerTrace = kSamplesPerTrace,
                                       .seed = 10,
                                       .startTime = 1.5,
                                       .endTime = 1.5 + 0.01 * (kSamplesPerTrace - 1)};

// The listing's title line.
std::string titleOf(const std::string &listing) {
  return listing.substr(0, listing.find('\n'));
}

// Per trace, distance and azimuth as the listing gives them.
std::vector<ListingTrace> tracesOf(const std::string &listing) {
  std::vector<ListingTrace> found;
  std::size_t line = 0;
  for (int i = 0; i < 2; ++i)
    line = listing.find('\n', line) + 1;
  for (int t = 0; t < kTraces; ++t) {
    found.push_back(
        {std::stof(listing.substr(line + 4, 10)), std::stof(listing.substr(line + 19, 6))});
    for (int i = 0; i <= kSamplesPerTrace; ++i)
      line = listing.find('\n', line) + 1;
  }
  return found;
}

const std::vector<std::string> kArguments = {"--sac", "sac", std::to_string(kBaselineCount),
                                             std::to_string(kSampleLimit)};

TEST(SacExport, EverySacFileMatchesItsTraceFileAndTheListing) {
  Scratch run;
  const std::string listing = run.writeListing(kSacListing);
  const RunResult result = run.run(kArguments);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(result.errors, "");
  const std::set<std::string> traceFiles = run.names("talvek");
  ASSERT_EQ(traceFiles.size(), 3u * kTraces);
  std::set<std::string> expectedSac;
  for (const std::string &name : traceFiles)
    expectedSac.insert(name + ".sac");
  EXPECT_EQ(run.names("sac"), expectedSac);

  const std::vector<ListingTrace> traces = tracesOf(listing);
  const std::string eventName = (titleOf(listing) + std::string(16, ' ')).substr(0, 16);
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

TEST(SacExportTools, MiniSeedRoundTripKeepsEverySampleBit) {
  for (const char *tool : {"sac2mseed", "mseed2sac"})
    if (!haveTool(tool))
      GTEST_SKIP() << tool << " not found: install the Debian package " << tool;
  Scratch run;
  run.writeListing(kSacListing);
  const RunResult result = run.run(kArguments);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (const std::string &name : run.names("sac")) {
    SCOPED_TRACE(name);
    const SacRead sac = readSac(run.work() / "sac" / name);
    const fs::path back = run.work() / ("back-" + name);
    fs::create_directory(back);
    // sac2mseed exits 0 even on a file it cannot read: its report is the check.
    const CommandResult toMseed = runCommand("sac2mseed -e 4 -o " + quotedPath(back / "x.mseed") +
                                             " " + quotedPath(run.work() / "sac" / name));
    int traces = 0, samples = 0;
    const std::size_t report = toMseed.output.find("Packed ");
    ASSERT_NE(report, std::string::npos) << toMseed.output;
    ASSERT_EQ(std::sscanf(toMseed.output.c_str() + report, "Packed %d trace(s) of %d samples",
                          &traces, &samples),
              2)
        << toMseed.output;
    EXPECT_EQ(traces, 1);
    EXPECT_EQ(samples, sac.integer(kNpts)) << toMseed.output;

    const CommandResult toSac = runCommand("cd " + quotedPath(back) + " && mseed2sac x.mseed");
    ASSERT_EQ(toSac.status, 0) << toSac.output;
    std::vector<fs::path> written;
    for (const fs::directory_entry &entry : fs::directory_iterator(back))
      if (entry.path().extension() == ".SAC")
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u) << toSac.output;
    // The network, station and channel codes reach the miniSEED record.
    EXPECT_EQ(written[0].filename().string().substr(0, 13),
              "SY." + sac.text(kKstnm).substr(0, 5) + ".." + sac.text(kKcmpnm).substr(0, 3));
    const SacRead again = readSac(written[0]);
    ASSERT_EQ(again.samples.size(), sac.samples.size());
    EXPECT_EQ(std::memcmp(again.samples.data(), sac.samples.data(), 4 * sac.samples.size()), 0)
        << "the float bits changed on their way through miniSEED";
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

TEST(SacExportTools, GmtDrawsTheRecordSectionByDistance) {
  if (!haveTool("gmt"))
    GTEST_SKIP() << "gmt not found: install the Debian package gmt";
  if (!haveTool("gs"))
    GTEST_SKIP() << "gs not found: install the Debian package ghostscript";
  Scratch run;
  const std::string listing = run.writeListing(kSacListing);
  const RunResult result = run.run(kArguments);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  float nearest = 1e30f, farthest = 0;
  for (const ListingTrace &trace : tracesOf(listing)) {
    nearest = std::min(nearest, trace.distance);
    farthest = std::max(farthest, trace.distance);
  }
  // Time on x from the first to the last kept sample, distance on y (-Ek:
  // from DIST, in km); no frame, so that all the ink is the seismograms.
  const double start = 1.5, end = 1.5 + 0.01 * (kSampleLimit - 1);
  const double south = std::floor(nearest) - 100, north = std::ceil(farthest) + 100;
  const std::string region = "-R" + std::to_string(start) + "/" + std::to_string(end) + "/" +
                             std::to_string(south) + "/" + std::to_string(north);
  fs::create_directory(run.work() / "gmt-session");
  const CommandResult gmt =
      runCommand("cd " + quotedPath(run.work()) +
                 " && export GMT_TMPDIR=" + quotedPath(run.work() / "gmt-session") +
                 " && gmt begin section ps && gmt sac sac/*.z.sac -JX15c/10c " + region +
                 " -Ek -M1c -W0.5p --MAP_ORIGIN_X=2c --MAP_ORIGIN_Y=2c && gmt end");
  ASSERT_EQ(gmt.status, 0) << gmt.output;
  const fs::path picture = run.work() / "section.ps";
  ASSERT_TRUE(readWholeFile(picture).starts_with("%!PS-Adobe")) << gmt.output;
  const std::array<double, 4> ink =
      inkBox(runCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + quotedPath(picture)));

  // Each trace is drawn at its distance, at most 1 cm (-M) above or below it,
  // from its first sample at the left edge to its last at the right.
  constexpr double kPointsPerCm = 72 / 2.54;
  const double origin = 2 * kPointsPerCm;
  const auto height = [&](double distance) {
    return origin + (distance - south) / (north - south) * 10 * kPointsPerCm;
  };
  const double amplitude = 1 * kPointsPerCm + 1;
  EXPECT_NEAR(ink[0], origin, 2) << "left edge";
  EXPECT_NEAR(ink[2], origin + 15 * kPointsPerCm, 2) << "right edge";
  EXPECT_LE(ink[1], height(nearest)) << "bottom";
  EXPECT_GE(ink[1], height(nearest) - amplitude) << "bottom";
  EXPECT_GE(ink[3], height(farthest)) << "top";
  EXPECT_LE(ink[3], height(farthest) + amplitude) << "top";
}

} // namespace
} // namespace zk
