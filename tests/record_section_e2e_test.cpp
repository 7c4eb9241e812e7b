// The record section end to end: the converter run with --section on small
// listings of every awkward shape. The picture must parse as XML (xmllint,
// Debian libxml2-utils) and render (rsvg-convert, Debian librsvg2-bin), and
// everything else the run writes must stay exactly as without --section.

#include "support/listing_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zk {
namespace {

bool commandFound(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status of a shell command, its output in `log`.
int shell(const std::string &command, const std::string &log) {
  const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t occurrences(const std::string &text, const std::string &part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string generatedListing(int traces, int samples) {
  return syntheticListingText({traces, samples, 7, 0.0, (samples - 1) * 0.01});
}

const std::vector<std::string_view> kSamples[] = {
    {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"},
    {"-1.0", "0.5", "2.0", "0.0", "1.5", "0.75"},
    {"0.25", "-2.5", "1.0", "1.0", "0.0", "-0.5"},
};

// A listing whose traces lie at `distances`, each with the samples above.
std::string listingAt(const std::vector<std::string> &distances, std::string title = "Section",
                      std::string_view startTime = "0.0") {
  std::vector<std::string> lines = {
      title, parameterLine("3", std::to_string(distances.size()), startTime, "1.0")};
  for (std::size_t i = 0; i < distances.size(); ++i) {
    lines.push_back(traceHeaderLine(distances[i], std::to_string(10 * i) + ".0"));
    for (const auto &columns : kSamples)
      lines.push_back(sampleLine("0.0", columns));
  }
  return joinLines(lines);
}

struct SectionCase {
  const char *name;
  std::string listing;
  std::vector<std::string> parameters;
  int traces;
  std::string heading; // the heading's text in the picture
};

std::vector<SectionCase> sectionCases() {
  const std::string lone = sampleLine("0.0", {"4.0", "1.0", "-3.0", "0.0", "0.0", "0.0"});
  return {
      {"ThirtyGeneratedTraces",
       generatedListing(30, 400),
       {"50"},
       30,
       "ZOTREMA synthetic seismograms  model ak135c  seed 7"},
      {"NoTraces", joinLines({"Empty", parameterLine("3", "0", "0.0", "1.0")}), {"0"}, 0, "Empty"},
      {"OneTrace", listingAt({"12.3"}), {"0"}, 1, "Section"},
      {"AllAtOneDistance", listingAt({"50.0", "50.0", "50.0", "50.0"}), {"0"}, 4, "Section"},
      {"NegativeHugeAndInfiniteDistances",
       listingAt({"-120.5", "1.0E+30", "0.0", "-1.0E+30", "1.0E+99", "-1.0E+99"}),
       {"0"},
       6,
       "Section"},
      {"BaselineAndSampleLimit", listingAt({"10.0", "20.0"}), {"2", "2"}, 2, "Section"},
      {"FarFromTimeZero", listingAt({"10.0", "20.0"}, "Late", "99990.0"), {"0"}, 2, "Late"},
      {"NoSamples",
       joinLines({"None", parameterLine("0", "2", "0.0", "1.0"), traceHeaderLine("1.0", "0.0"),
                  traceHeaderLine("2.0", "0.0")}),
       {"0"},
       2,
       "None"},
      // One sample: the sampling interval 1 / 0 is infinite.
      {"OneSample",
       joinLines(
           {"One", parameterLine("1", "1", "0.0", "1.0"), traceHeaderLine("1.0", "0.0"), lone}),
       {"0"},
       1,
       "One"},
      // An infinite first column at azimuth 0 gives an east of NaN, and the
      // baseline fit through it spreads NaN over every component.
      {"InfiniteAndNaNSamples",
       joinLines({"Gaps", parameterLine("3", "2", "0.0", "1.0"), traceHeaderLine("1.0", "0.0"),
                  sampleLine("0.0", {"1.0E+99", "1.0", "1.0", "0", "0", "0"}), lone, lone,
                  traceHeaderLine("2.0", "90.0"), lone, lone, lone}),
       {"0"},
       2,
       "Gaps"},
      {"BaselineThroughNaN",
       joinLines({"Gaps", parameterLine("3", "1", "0.0", "1.0"), traceHeaderLine("1.0", "0.0"),
                  sampleLine("0.0", {"1.0E+99", "1.0", "1.0", "0", "0", "0"}), lone, lone}),
       {"3"},
       1,
       "Gaps"},
      {"ZerosOnly",
       joinLines({"Zeros", parameterLine("2", "1", "0.0", "1.0"), traceHeaderLine("1.0", "0.0"),
                  sampleLine("0.0", {"0", "0", "0", "0", "0", "0"}),
                  sampleLine("1.0", {"0", "0", "0", "0", "0", "0"})}),
       {"0"},
       1,
       "Zeros"},
      // Markup and bytes that are no UTF-8 in the title; a degree sign stays.
      {"TitleOfMarkupAndStrayBytes",
       listingAt({"1.0"}, "A&B <x> \"q\" \xC2\xB0 \xFF\xE2\x82"),
       {"0"},
       1,
       "A&amp;B &lt;x&gt; &quot;q&quot; \xC2\xB0 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
}

void PrintTo(const SectionCase &c, std::ostream *os) {
  *os << c.name;
}

class SectionPicture : public ::testing::TestWithParam<SectionCase> {};

// The picture of case `c` drawn with `options`: the console and every other
// file as without --section; the picture's text for further checks, after
// xmllint and rsvg-convert took it.
bool toolsFound() {
  return commandFound("xmllint") && commandFound("rsvg-convert");
}

std::string checkedPicture(const SectionCase &c, const std::vector<std::string> &options) {
  Scratch plain;
  plain.writeListing(c.listing);
  const RunResult expected = plain.run(c.parameters);
  EXPECT_EQ(expected.exitStatus, 0) << expected.console;

  Scratch drawn;
  drawn.writeListing(c.listing);
  std::vector<std::string> parameters = c.parameters;
  parameters.insert(parameters.begin(), options.begin(), options.end());
  parameters.insert(parameters.begin(), "--section=section.svg");
  const RunResult run = drawn.run(parameters);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, expected.console);
  EXPECT_EQ(run.errors, "");
  std::map<std::string, std::string> files = drawn.producedFiles();
  const std::string svg = files["section.svg"];
  files.erase("section.svg");
  EXPECT_EQ(files, plain.producedFiles());

  const std::string picture = (drawn.work() / "section.svg").string();
  const std::string log = (drawn.work() / "tool.log").string();
  EXPECT_EQ(shell("xmllint --noout '" + picture + "'", log), 0) << readWholeFile(log);
  const std::string png = (drawn.work() / "section.png").string();
  EXPECT_EQ(shell("rsvg-convert -o '" + png + "' '" + picture + "'", log), 0) << readWholeFile(log);
  EXPECT_EQ(readWholeFile(log), "");
  EXPECT_EQ(readWholeFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  return svg;
}

TEST_P(SectionPicture, ParsesRendersAndLeavesEveryOtherByte) {
  const SectionCase &c = GetParam();
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found (Debian packages libxml2-utils, "
                    "librsvg2-bin)";
  const std::string svg = checkedPicture(c, {});
  // One path per component of each trace, placed once.
  EXPECT_EQ(occurrences(svg, "<path id=\"t"), 3u * c.traces);
  EXPECT_EQ(occurrences(svg, "<use "), 3u * c.traces);
  EXPECT_NE(svg.find("font-weight=\"bold\">" + c.heading + "</text>"), std::string::npos);
}

// Every option of the picture at once on the same awkward listings, the
// reduction and the distance scaling through the infinite distances too.
TEST_P(SectionPicture, EveryOptionAtOnceStillParsesAndRenders) {
  const SectionCase &c = GetParam();
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found (Debian packages libxml2-utils, "
                    "librsvg2-bin)";
  const std::string svg = checkedPicture(c, {"--section-components=nzrte", "--section-reduce=6",
                                             "--section-scale=distance:0.5", "--section-gain=2",
                                             "--section-time=-1e9:1e9",
                                             "--section-distance=-1e30:1e30", "--section-fill"});
  // Each trace drawn has a wiggle and a fill in every panel, placed once each.
  const std::size_t wiggles = occurrences(svg, "<path id=\"t");
  EXPECT_EQ(wiggles % 5, 0u);
  EXPECT_LE(wiggles, 5u * c.traces);
  EXPECT_EQ(occurrences(svg, "<path id=\"f"), wiggles);
  EXPECT_EQ(occurrences(svg, "<use "), 2 * wiggles);
  EXPECT_NE(svg.find("Panels N, Z, R, T and E"), std::string::npos);
}

// The reading options on the same listings: the moveout lines across the
// panels by distance, and as marks on the traces by azimuth, through the
// infinite distances and the empty traces too.
TEST_P(SectionPicture, ReadingOptionsStillParseAndRender) {
  const SectionCase &c = GetParam();
  if (!toolsFound())
    GTEST_SKIP() << "xmllint or rsvg-convert not found (Debian packages libxml2-utils, "
                    "librsvg2-bin)";
  for (const std::string order : {"distance", "azimuth"}) {
    const std::string svg =
        checkedPicture(c, {"--section-components=zrt", "--section-reduce=6",
                           "--section-order=" + order, "--section-lines=6.1,3.5"});
    EXPECT_NE(svg.find("Traces down by " + order), std::string::npos) << order;
    EXPECT_NE(svg.find("for V = 6.1 and 3.5 km/s."), std::string::npos) << order;
  }
}

INSTANTIATE_TEST_SUITE_P(RecordSection, SectionPicture, ::testing::ValuesIn(sectionCases()),
                         [](const ::testing::TestParamInfo<SectionCase> &info) {
                           return std::string(info.param.name);
                         });

// The x of the first point of path `id` ("t2z": trace 2's Z wiggle) in path
// units from the panel's left, "" for an empty path, "missing" for none.
std::string pathStartX(const std::string &svg, const std::string &id) {
  const std::string opening = "<path id=\"" + id + "\" d=\"";
  const std::size_t at = svg.find(opening);
  if (at == std::string::npos)
    return "missing";
  const std::size_t from = at + opening.size();
  if (svg[from] != 'M')
    return "";
  return svg.substr(from + 1, svg.find(' ', from) - from - 1);
}

std::string pictureOf(const std::string &listing, std::vector<std::string> options) {
  Scratch scratch;
  scratch.writeListing(listing);
  options.insert(options.begin(), {"--section", "s.svg", "--section-components", "z"});
  options.push_back("0");
  const RunResult run = scratch.run(options);
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  return readWholeFile(scratch.work() / "s.svg");
}

// A sample that is not finite spreads through both passes of the filter:
// the component it is in has no filtered samples and is a gap, where the
// unfiltered picture draws the finite samples after it.
TEST(RecordSectionFilter, ASampleThatIsNotFiniteBlanksItsComponent) {
  const std::string lone = sampleLine("0.0", {"4.0", "1.0", "-3.0", "0.0", "0.0", "0.0"});
  // At azimuth 0 the infinite first column makes the first east sample NaN.
  const std::string listing =
      joinLines({"Gaps", parameterLine("4", "1", "0.0", "1.5"), traceHeaderLine("1.0", "0.0"),
                 sampleLine("0.0", {"1.0E+99", "1.0", "1.0", "0", "0", "0"}), lone, lone, lone});
  const auto picture = [&](std::vector<std::string> options) {
    Scratch scratch;
    scratch.writeListing(listing);
    options.insert(options.begin(), {"--section", "s.svg", "--section-components", "ez"});
    options.push_back("0");
    EXPECT_EQ(scratch.run(options).exitStatus, 0);
    return readWholeFile(scratch.work() / "s.svg");
  };
  const std::string plain = picture({});
  const std::string filtered = picture({"--section-filter", "lowpass:0.1"});
  EXPECT_NE(pathStartX(plain, "t1e"), "");
  EXPECT_EQ(pathStartX(filtered, "t1e"), "");
  EXPECT_NE(pathStartX(filtered, "t1z"), "");
  EXPECT_NE(filtered.find("a sample that is not finite blanks its trace."), std::string::npos);
}

// A console sent into the picture's file (`--section s.svg > s.svg`) would
// mix the two: the run refuses it, on that console, before it opens anything.
TEST(RecordSectionConsole, APictureThatIsTheConsoleIsRefused) {
  Scratch scratch;
  scratch.writeListing(generatedListing(2, 20));
  const std::filesystem::path picture = scratch.work() / "section.svg";
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int console = open(picture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int errors = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_TRUE(input >= 0 && console >= 0 && errors >= 0);
  const pid_t child = scratch.start({"0", "--section", "section.svg"}, {input, console, errors});
  close(input);
  close(console);
  close(errors);
  EXPECT_EQ(scratch.wait(child), 1);
  const std::string text = readWholeFile(picture);
  EXPECT_TRUE(text.ends_with("\n\"section.svg\": is the console (standard output); the record "
                             "section would replace it\n"))
      << text;
  EXPECT_FALSE(std::filesystem::exists(scratch.work() / "kalemote.par"));
}

// The picture goes to a temporary file beside it and takes its name only
// once complete: a run killed half way, here while it waits for the rest of
// a listing that is a FIFO, leaves the earlier picture and nothing else.
TEST(RecordSectionReplacement, AKilledRunLeavesTheEarlierPictureAndNothingBesideIt) {
  Scratch scratch;
  scratch.write("s.svg", "an earlier picture\n");
  ASSERT_EQ(mkfifo((scratch.work() / "zotrema.sig").c_str(), 0644), 0);
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int console = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_TRUE(input >= 0 && console >= 0);
  const pid_t child = scratch.start({"--section", "s.svg", "0"}, {input, console, console});
  close(input);
  close(console);
  // Opening the FIFO waits for the run to open it, after the picture's file.
  const int listing = open((scratch.work() / "zotrema.sig").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(listing, 0);
  const std::string text = generatedListing(2, 20);
  const std::string firstTrace = text.substr(0, text.find("\n", text.find("\n") + 1) + 1);
  ASSERT_EQ(write(listing, firstTrace.data(), firstTrace.size()),
            static_cast<ssize_t>(firstTrace.size()));
  // The plot-parameter files follow the listing's opening: once they are
  // there, the run is in the middle of its pass.
  for (int wait = 0; wait < 5000 && !std::filesystem::exists(scratch.work() / "kalemotz.par");
       ++wait)
    usleep(1000);
  kill(child, SIGKILL);
  EXPECT_EQ(scratch.wait(child), -1);
  close(listing);
  EXPECT_EQ(readWholeFile(scratch.work() / "s.svg"), "an earlier picture\n");
  EXPECT_EQ(scratch.entries(),
            (std::set<std::string>{"kalemote.par", "kalemotn.par", "kalemotz.par", "s.svg",
                                   "talvek/", "zotrema.sig"}));
}

// A distance that reads as infinite has no reduced time: that trace is left
// out and said so, the others are reduced as usual. At 60 and 120 km and 6
// km/s their 1 s start at -10 and -20 s, on an axis from -20 to -9 s.
TEST(RecordSectionTime, ATraceTooFarToReduceIsLeftOut) {
  const std::string svg =
      pictureOf(listingAt({"3.5E+38", "60.0", "120.0"}), {"--section-reduce", "6"});
  EXPECT_EQ(pathStartX(svg, "t1z"), "missing");
  EXPECT_EQ(pathStartX(svg, "t2z"), "3273");
  EXPECT_EQ(pathStartX(svg, "t3z"), "0");
  EXPECT_NE(svg.find(">-20</text>"), std::string::npos);
  EXPECT_NE(svg.find("Time reduced by |x|/6 km/s, but for 1 trace too far to reduce, which is not "
                     "drawn."),
            std::string::npos);
}

// One sample per trace has no sampling interval (0 s over 0 steps): the
// sample stands at the start time, 0 s, at 60, 120 and 180 km.
TEST(RecordSectionTime, ALoneSampleStandsAtTheStartTime) {
  const std::string lone = sampleLine("0.0", {"4.0", "1.0", "-3.0", "0.0", "0.0", "0.0"});
  const std::string listing = joinLines(
      {"One sample", parameterLine("1", "3", "0.0", "0.0"), traceHeaderLine("60.0", "0.0"), lone,
       traceHeaderLine("120.0", "10.0"), lone, traceHeaderLine("180.0", "20.0"), lone});
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> starts; // x of each trace's sample, of 3600 across the panel
  };
  const Case cases[] = {
      {{"--section-time", "-1:1"}, {"1800", "1800", "1800"}},
      // At -10, -20 and -30 s on the window's axis from -1000 to 1000 s.
      {{"--section-reduce", "6", "--section-time", "-1000:1000"}, {"1782", "1764", "1746"}},
      // On an axis from -30 to -10 s.
      {{"--section-reduce", "6"}, {"3600", "1800", "0"}},
  };
  for (const Case &c : cases) {
    const std::string svg = pictureOf(listing, c.options);
    EXPECT_EQ((std::vector<std::string>{pathStartX(svg, "t1z"), pathStartX(svg, "t2z"),
                                        pathStartX(svg, "t3z")}),
              c.starts)
        << ::testing::PrintToString(c.options);
  }
}

// Text that says only what the listing gives: a trace at -0 km is labelled
// 0 km, a start at -0 s is 0 s, and the times are the listing's decimals,
// the kept end among them.
TEST(RecordSectionText, NoMinusZeroAndTheListingsOwnTimes) {
  const std::string lone = sampleLine("0.0", {"4.0", "1.0", "-3.0", "0.0", "0.0", "0.0"});
  Scratch scratch;
  scratch.writeListing(
      joinLines({"Signs", parameterLine("3", "2", "-0.0", "0.02"), traceHeaderLine("-0.0", "-0.0"),
                 lone, lone, lone, traceHeaderLine("10.0", "0.0"), lone, lone, lone}));
  const RunResult run = scratch.run({"--section", "s.svg", "0", "2"});
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  const std::string svg = readWholeFile(scratch.work() / "s.svg");
  EXPECT_NE(svg.find(">0 km, 0&#176;<"), std::string::npos);
  EXPECT_NE(svg.find("2 traces of 2 samples, time 0 s to 0.01 s, cut from the listing's 3 samples "
                     "to 0.02 s."),
            std::string::npos);
  EXPECT_EQ(svg.find(">-0"), std::string::npos);
}

} // namespace
} // namespace zk
