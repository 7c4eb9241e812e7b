// Hostile input for the converter binary: every case runs it in a fresh
// working directory and checks the exit status, the last console line (the
// one-line reason of a stop), standard error (empty unless the console cannot
// be written), and exactly which files the working directory holds afterwards.
//
// Decisions where the listing format says nothing: "\r\n" ends a line like
// "\n" (a listing written on another system converts as its author meant),
// and a NUL or other control byte inside a field is a read failure naming
// that field; control bytes in columns that are never read change nothing.

#include "format/layout.h"
#include "format/record_reader.h"
#include "listing/line_reader.h"
#include "support/listing_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

// Some cases fill the converter's capacity, which takes seconds under the
// sanitizers.
constexpr std::chrono::seconds kRunLimit{120};

// The last line of a console that ends with a line end; "" for an empty one.
std::string lastLine(std::string_view console) {
  if (console.empty())
    return "";
  EXPECT_EQ(console.back(), '\n') << "the console ends inside a line";
  console.remove_suffix(1);
  const std::size_t start = console.rfind('\n');
  return std::string(console.substr(start == std::string_view::npos ? 0 : start + 1));
}

// ---------------------------------------------------------------------------
// The listings of the cases, built with the helpers of support/listing_text.h

// The fixture of most cases: one trace of two samples, distance 12.3 and
// azimuth 45, whose files are talvek/r0123a045.e, .n and .z.
const std::string kTitle = "Hostile input";
std::vector<std::string> basicLines() {
  return {kTitle, parameterLine("2", "1", "0.0", "1.0"), traceHeaderLine("12.3", "45.0"),
          sampleLine("0.0", {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"}),
          sampleLine("1.0", {"-1.0", "0.5", "2.0", "0.0", "1.5", "0.75"})};
}
std::string basicListing() {
  return joinLines(basicLines());
}

std::string withLine(std::size_t lineNumber, std::string replacement) {
  std::vector<std::string> lines = basicLines();
  lines.at(lineNumber - 1) = std::move(replacement);
  return joinLines(lines);
}

// The basic listing with `last` in place of its last line, followed by `lineEnd`.
std::string withLastLine(const std::string &last, std::string_view lineEnd) {
  std::vector<std::string> lines = basicLines();
  lines.pop_back();
  return joinLines(lines) + last + std::string(lineEnd);
}

const std::string kClosingAdvice = "kalemotz.par to kalemot.par, then type kalemot";
const std::set<std::string> kUntouched = {"talvek/", "zotrema.sig"};

std::set<std::string> plus(std::set<std::string> entries, const std::set<std::string> &more) {
  entries.insert(more.begin(), more.end());
  return entries;
}
const std::set<std::string> kPlotFilesOnly =
    plus(kUntouched, {"kalemote.par", "kalemotn.par", "kalemotz.par"});
const std::set<std::string> kComplete =
    plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n", "talvek/r0123a045.z"});
// The plot-parameter files an earlier run left, which a stop found before the
// listing is opened leaves as they are.
const std::map<std::string, std::string> kEarlierPlotFiles = {
    {"kalemote.par", "an earlier run's e\n"},
    {"kalemotn.par", "an earlier run's n\n"},
    {"kalemotz.par", "an earlier run's z\n"}};

// ---------------------------------------------------------------------------
// The table of hostile inputs

struct HostileCase {
  const char *name;
  // Arranges the working directory (the listing among it); returns why the
  // case cannot run here, or "" when it can.
  std::function<std::string(const Scratch &)> arrange;
  std::vector<std::string> parameters;
  int exitStatus;
  std::string lastLine;
  std::set<std::string> entries;
  std::string consolePath = ""; // where standard output goes; "" for a captured file
  std::string errors = "";      // standard error
  // Files of an earlier run, written before `arrange`, that must keep their bytes.
  std::map<std::string, std::string> earlier = {};
  // Variables set for the run alone.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// A variable set until the end of the scope, then as it was.
class ScopedVariable {
public:
  ScopedVariable(const std::string &name, const std::string &value) : name_(name) {
    if (const char *earlier = std::getenv(name.c_str()))
      earlier_ = earlier;
    EXPECT_EQ(setenv(name.c_str(), value.c_str(), 1), 0);
  }
  ~ScopedVariable() {
    if (earlier_)
      setenv(name_.c_str(), earlier_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedVariable(const ScopedVariable &) = delete;
  ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
  std::string name_;
  std::optional<std::string> earlier_;
};

std::function<std::string(const Scratch &)> listing(std::string text) {
  return [text = std::move(text)](const Scratch &scratch) {
    scratch.writeListing(text);
    return std::string();
  };
}

// The basic listing, then `more` on the working directory.
std::function<std::string(const Scratch &)>
basicAnd(std::function<std::string(const fs::path &work)> more) {
  return [more = std::move(more)](const Scratch &scratch) {
    scratch.writeListing(basicListing());
    return more(scratch.work());
  };
}

// The basic listing, and a link at `link` (below the working directory) to `target`.
std::function<std::string(const Scratch &)> basicWithLink(std::string target, std::string link) {
  return basicAnd([target = std::move(target), link = std::move(link)](const fs::path &work) {
    fs::create_directories((work / link).parent_path());
    fs::create_symlink(target, work / link);
    return std::string();
  });
}

// Whether the permission bits stop this process (they do not for root).
bool canRead(const fs::path &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0)
    close(fd);
  return fd >= 0;
}
bool canCreateIn(const fs::path &directory) {
  const fs::path probe = directory / "probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0)
    return false;
  close(fd);
  fs::remove(probe);
  return true;
}

// The skip message of a case that permission bits cannot arrange.
std::string unstoppedBy(std::string_view what) {
  return std::string("the permission bits do not stop this process") +
         (geteuid() == 0 ? " (it runs as root)" : "") + " from " + std::string(what) +
         ": run the suite as another user to check this stop";
}

bool firstReadFailsWithInputOutputError(const char *path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0)
    return false;
  char byte = 0;
  const bool failed = read(fd, &byte, 1) < 0 && errno == EIO;
  close(fd);
  return failed;
}

const std::string kMegabyte(std::size_t{1} << 20, 'x');

std::vector<HostileCase> hostileCases() {
  const std::string line2 = basicLines()[1];
  return {
      // Control bytes inside fields.
      {"NulInSampleField",
       listing(withLine(
           4, sampleLine("0.0", {std::string_view("0.5\0", 4), "2.0", "3.0", "0", "0", "0"}))),
       {"0"},
       1,
       R"(zotrema.sig line 4, columns 11-20: "      0.5\x00" is not a number)",
       kPlotFilesOnly},
      {"DeleteInTimeField",
       listing(withLine(5, sampleLine("1\x7f.0", {"1", "2", "3", "0", "0", "0"}))),
       {"0"},
       1,
       R"(zotrema.sig line 5, columns 2-9: "    1\x7f.0" is not a number)",
       kPlotFilesOnly},
      {"TabInDistanceField",
       listing(withLine(3, traceHeaderLine("\t12.3", "45.0"))),
       {"0"},
       1,
       R"(zotrema.sig line 3, columns 1-72: "dis=     \x0912.3 azi=  45.0  synthetic receiver" holds a control character)",
       kPlotFilesOnly},
      {"NulInTitle",
       listing(withLine(1, std::string("Hostile\0input", 13))),
       {"0"},
       1,
       R"(zotrema.sig line 1, columns 1-72: "Hostile\x00input" holds a control character)",
       kPlotFilesOnly},
      {"TerminalEscapeInTextB",
       listing(withLine(2, parameterLine("2", "1", "0.0", "1.0", "  vp 6.00\x1b[31m red"))),
       {"0"},
       1,
       R"(zotrema.sig line 2, columns 50-85: "  vp 6.00\x1b[31m red" holds a control character)",
       kPlotFilesOnly},
      {"NulInTraceCountField",
       listing(withLine(2, parameterLine("2", std::string("1\0", 2), "0.0", "1.0"))),
       {"0"},
       1,
       R"(zotrema.sig line 2, columns 1-49: "nsa=    2 nr= 1\x00   t0=       0.0    tn=       1.0" holds a control character)",
       kPlotFilesOnly},
      // Line ends: only "\r\n" and "\n" end a line; another CR is a character.
      {"CarriageReturnTwiceBeforeNewline",
       listing("Hostile input\r\r\n" + basicListing()),
       {"0"},
       1,
       R"(zotrema.sig line 1, columns 1-72: "Hostile input\x0d" holds a control character)",
       kPlotFilesOnly},
      {"CarriageReturnsOnly",
       listing(joinLines(basicLines(), "\r")),
       {"0"},
       1,
       R"(zotrema.sig line 1, columns 1-72: "Hostile input\x0d)" + line2.substr(0, 58) +
           R"(" holds a control character)",
       kPlotFilesOnly},
      // Long lines and binary files.
      {"MegabyteTitleWithoutLineEnd",
       listing(kMegabyte),
       {"0"},
       1,
       "zotrema.sig line 2: the listing ends early, expected the parameter line",
       kPlotFilesOnly},
      {"MegabyteOfNulBytes",
       listing(std::string(std::size_t{1} << 20, '\0')),
       {"0"},
       1,
       R"(zotrema.sig line 1, columns 1-72: ")" +
           [] {
             std::string text;
             for (int i = 0; i < 72; ++i)
               text += R"(\x00)";
             return text;
           }() +
           R"(" holds a control character)",
       kPlotFilesOnly},
      // A copy cut off inside its last line: a short field would read as
      // another number. Only a last line with no line end is taken as cut.
      {"LastLineCutInsideItsLastField",
       listing(withLastLine(
           sampleLine("1.0", {"-1.0", "0.5", "2.0", "0.0", "1.5", "-.2244E-02"}).substr(0, 74),
           "")),
       {"0"},
       1,
       R"(zotrema.sig line 5, columns 1-74: "      1.0       -1.0        0.5        2.0        0.0        1.5 -.2244E-0" ends the listing inside the line, whose fields end at column 75)",
       kPlotFilesOnly},
      {"LastLineCutInsideAnEarlierField",
       listing(withLastLine(sampleLine("1.0", {"-1.0", "0.5", "-.2244E-02"}).substr(0, 36), "")),
       {"0"},
       1,
       R"(zotrema.sig line 5, columns 1-36: "      1.0       -1.0        0.5 -.22" ends the listing inside the line, whose fields end at column 75)",
       kPlotFilesOnly},
      {"LastTraceHeaderCutInsideTheAzimuth",
       listing(joinLines({kTitle, parameterLine("0", "1", "0.0", "1.0")}) +
               traceHeaderLine("12.3", "45.0").substr(0, 23)),
       {"0"},
       1,
       R"(zotrema.sig line 3, columns 1-23: "dis=      12.3 azi=  45" ends the listing inside the line, whose fields end at column 25)",
       kPlotFilesOnly},
      {"CompleteLastLineWithoutLineEnd",
       listing(withLastLine(basicLines().back(), "")),
       {"0"},
       0,
       kClosingAdvice,
       kComplete},
      {"ShortLastLineWithLineEnd",
       listing(withLastLine(sampleLine("1.0", {"-1.0", "0.5", "2.0"}), "\n")),
       {"0"},
       0,
       kClosingAdvice,
       kComplete},
      // The "\n" of a last "\r\n" lost: the line itself was written whole.
      {"ShortLastLineEndingInCarriageReturnAlone",
       listing(withLastLine(sampleLine("1.0", {"-1.0", "0.5", "2.0"}), "\r")),
       {"0"},
       0,
       kClosingAdvice,
       kComplete},
      // Malformed integer fields of the parameter line.
      {"ExponentInSampleCount",
       listing(withLine(2, parameterLine("1E5", "1", "0.0", "1.0"))),
       {"0"},
       1,
       R"(zotrema.sig line 2, columns 5-9: "  1E5" is not an integer)",
       kPlotFilesOnly},
      {"SignAloneAsSampleCount",
       listing(withLine(2, parameterLine("-", "1", "0.0", "1.0"))),
       {"0"},
       1,
       R"(zotrema.sig line 2, columns 5-9: "    -" is not an integer)",
       kPlotFilesOnly},
      {"FractionAsTraceCount",
       listing(withLine(2, parameterLine("2", "1.5", "0.0", "1.0"))),
       {"0"},
       1,
       R"(zotrema.sig line 2, columns 14-16: "1.5" is not an integer)",
       kPlotFilesOnly},
      // Blanks inside a field are ignored: "- 5" is -5 traces, so none is read.
      {"NegativeTraceCountWithInnerBlank",
       listing(withLine(2, parameterLine("2", "- 5", "0.0", "1.0"))),
       {"0"},
       0,
       kClosingAdvice,
       kPlotFilesOnly},
      // The listing itself.
      {"ListingIsADirectory",
       [](const Scratch &scratch) {
         fs::create_directory(scratch.work() / "zotrema.sig");
         return std::string();
       },
       {},
       1,
       "zotrema.sig: cannot read: Is a directory",
       {"talvek/", "zotrema.sig/"}},
      // ctest shows no skip message, only the name: the name says when it skips.
      {"UnreadableListing_SkippedAsRoot",
       basicAnd([](const fs::path &work) {
         fs::permissions(work / "zotrema.sig", fs::perms::none);
         return canRead(work / "zotrema.sig") ? unstoppedBy("reading zotrema.sig") : std::string();
       }),
       {"0"},
       1,
       "zotrema.sig: cannot open: Permission denied",
       kUntouched},
      // Opens, but its first read fails: reading /proc/self/mem at offset 0 does.
      {"ListingWhoseReadFails",
       [](const Scratch &scratch) {
         fs::create_symlink("/proc/self/mem", scratch.work() / "zotrema.sig");
         return firstReadFailsWithInputOutputError("/proc/self/mem")
                    ? std::string()
                    : std::string("/proc/self/mem does not fail with EIO here");
       },
       {"0"},
       1,
       "zotrema.sig: cannot read: Input/output error",
       {"talvek/", "zotrema.sig -> /proc/self/mem"}},
      {"PlotParameterFileIsADirectory",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "kalemotn.par");
         return std::string();
       }),
       {"0"},
       1,
       "kalemotn.par: cannot create: Is a directory",
       plus(kUntouched, {"kalemote.par", "kalemotn.par/"})},
      // Where the trace files go.
      {"TalvekIsAFile",
       basicAnd([](const fs::path &work) {
         fs::remove(work / "talvek");
         std::ofstream(work / "talvek") << "not a directory\n";
         return std::string();
       }),
       {"0"},
       1,
       "talvek/r0123a045.e: cannot create: Not a directory",
       {"talvek", "zotrema.sig", "kalemote.par", "kalemotn.par", "kalemotz.par"}},
      {"TraceFileIsADirectory",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "talvek" / "r0123a045.e");
         return std::string();
       }),
       {"0"},
       1,
       "talvek/r0123a045.e: cannot create: Is a directory",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e/"})},
      {"ReadOnlyTalvek_SkippedAsRoot",
       basicAnd([](const fs::path &work) {
         fs::permissions(work / "talvek", fs::perms::owner_read | fs::perms::owner_exec);
         return canCreateIn(work / "talvek") ? unstoppedBy("creating files in talvek/")
                                             : std::string();
       }),
       {"0"},
       1,
       "talvek/r0123a045.e: cannot create: Permission denied",
       kPlotFilesOnly},
      // Where the SAC files go (--sac sac): a directory unfit for them stops
      // the run before the listing is opened, the plot-parameter files of an
      // earlier run untouched; nothing is created.
      {"SacDirectoryIsAFile",
       basicAnd([](const fs::path &work) {
         std::ofstream(work / "sac") << "not a directory\n";
         return std::string();
       }),
       {"--sac", "sac", "0"},
       1,
       "sac: cannot open: Not a directory",
       plus(kPlotFilesOnly, {"sac"}),
       "",
       "",
       kEarlierPlotFiles},
      {"SacDirectoryWithoutItsParent",
       listing(basicListing()),
       {"--sac", "missing/sac", "0"},
       1,
       "missing/sac: cannot create: No such file or directory",
       kPlotFilesOnly,
       "",
       "",
       kEarlierPlotFiles},
      {"SacDirectoryBelowAFile",
       basicAnd([](const fs::path &work) {
         std::ofstream(work / "file") << "not a directory\n";
         return std::string();
       }),
       {"--sac", "file/sac", "0"},
       1,
       "file/sac: cannot create: Not a directory",
       plus(kPlotFilesOnly, {"file"}),
       "",
       "",
       kEarlierPlotFiles},
      // Checked before the listing, which is missing here.
      {"SacDirectoryWithoutItsParentNorAListing",
       [](const Scratch &) { return std::string(); },
       {"--sac", "missing/sac", "0"},
       1,
       "missing/sac: cannot create: No such file or directory",
       {"talvek/"}},
      // A path of the user's holding a line end is quoted, so that the message stays one line.
      {"SacDirectoryWithALineEnd",
       listing(basicListing()),
       {"--sac", "sac\nx/y", "0"},
       1,
       R"("sac\x0ax/y": cannot create: No such file or directory)",
       kUntouched},
      // The radial SAC file follows the trace's three trace files and their SAC files.
      {"RadialSacFileIsADirectory",
       basicAnd([](const fs::path &work) {
         fs::create_directories(work / "sac" / "r0123a045.r.sac");
         return std::string();
       }),
       {"--sac", "sac", "--sac-components", "tzr", "0"},
       1,
       "sac/r0123a045.r.sac: cannot create: Is a directory",
       plus(kComplete, {"sac/", "sac/r0123a045.z.sac", "sac/r0123a045.r.sac/"})},
      {"SacFileIsADirectory",
       basicAnd([](const fs::path &work) {
         fs::create_directories(work / "sac" / "r0123a045.e.sac");
         return std::string();
       }),
       {"--sac", "sac", "0"},
       1,
       "sac/r0123a045.e.sac: cannot create: Is a directory",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "sac/", "sac/r0123a045.e.sac/"})},
      // A trace or SAC file that is the listing, through a link, stops the
      // run before anything is written over the listing.
      {"TraceFileLinkedToTheListing",
       basicWithLink("../zotrema.sig", "talvek/r0123a045.n"),
       {"0"},
       1,
       "talvek/r0123a045.n: is the listing zotrema.sig; the trace file would write over it",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n -> ../zotrema.sig"})},
      // Nor is any output a plot-parameter file of the run, or the listing
      // under a plot-parameter file's name.
      {"TraceFileLinkedToAPlotParameterFile",
       basicWithLink("../kalemote.par", "talvek/r0123a045.n"),
       {"0"},
       1,
       "talvek/r0123a045.n: is the plot-parameter file kalemote.par; the trace file would write "
       "over it",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n -> ../kalemote.par"})},
      {"PlotParameterFileLinkedToTheListing",
       basicWithLink("zotrema.sig", "kalemotn.par"),
       {"0"},
       1,
       "kalemotn.par: is the listing zotrema.sig; the plot-parameter file would write over it",
       plus(kUntouched, {"kalemote.par", "kalemotn.par -> zotrema.sig"})},
      {"PlotParameterFileLinkedToAnother",
       basicWithLink("kalemote.par", "kalemotz.par"),
       {"0"},
       1,
       "kalemotz.par: is the plot-parameter file kalemote.par; the plot-parameter file would "
       "write over it",
       plus(kUntouched, {"kalemote.par", "kalemotn.par", "kalemotz.par -> kalemote.par"})},
      {"SacFileLinkedToTheListing",
       basicWithLink("../zotrema.sig", "sac/r0123a045.e.sac"),
       {"--sac", "sac", "0"},
       1,
       "sac/r0123a045.e.sac: is the listing zotrema.sig; the SAC file would write over it",
       plus(kPlotFilesOnly,
            {"talvek/r0123a045.e", "sac/", "sac/r0123a045.e.sac -> ../zotrema.sig"})},
      {"ReadOnlySacDirectory_SkippedAsRoot",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "sac");
         fs::permissions(work / "sac", fs::perms::owner_read | fs::perms::owner_exec);
         return canCreateIn(work / "sac") ? unstoppedBy("creating a SAC file") : std::string();
       }),
       {"--sac", "sac", "0"},
       1,
       "sac: cannot create files in it: Permission denied",
       plus(kPlotFilesOnly, {"sac/"}),
       "",
       "",
       kEarlierPlotFiles},
      {"SacDirectoryInAReadOnlyParent_SkippedAsRoot",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "pictures");
         fs::permissions(work / "pictures", fs::perms::owner_read | fs::perms::owner_exec);
         return canCreateIn(work / "pictures") ? unstoppedBy("creating files in pictures/")
                                               : std::string();
       }),
       {"--sac", "pictures/sac", "0"},
       1,
       "pictures/sac: cannot create: Permission denied",
       plus(kPlotFilesOnly, {"pictures/"}),
       "",
       "",
       kEarlierPlotFiles},
      // A directory where nobody, root included, can create a file.
      {"SacDirectoryInProc",
       basicAnd([](const fs::path &work) {
         fs::create_directory_symlink("/proc/self", work / "sac");
         return canCreateIn("/proc/self") ? std::string("files can be created in /proc/self here")
                                          : std::string();
       }),
       {"--sac", "sac", "0"},
       1,
       "sac: cannot create files in it: Operation not permitted",
       plus(kPlotFilesOnly, {"sac -> /proc/self"}),
       "",
       "",
       kEarlierPlotFiles},
      // Full disks.
      {"FullDiskUnderATraceFile",
       basicWithLink("/dev/full", "talvek/r0123a045.e"),
       {"0"},
       1,
       "talvek/r0123a045.e: cannot write: No space left on device",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e -> /dev/full"})},
      {"FullDiskUnderASacFile",
       basicWithLink("/dev/full", "sac/r0123a045.e.sac"),
       {"--sac", "sac", "0"},
       1,
       "sac/r0123a045.e.sac: cannot write: No space left on device",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "sac/", "sac/r0123a045.e.sac -> /dev/full"})},
      {"FullDiskUnderAPlotParameterFile",
       basicWithLink("/dev/full", "kalemotn.par"),
       {"0"},
       1,
       "kalemotn.par: cannot write: No space left on device",
       [] {
         std::set<std::string> entries = kComplete;
         entries.erase("kalemotn.par");
         entries.insert("kalemotn.par -> /dev/full");
         return entries;
       }()},
      // The console cannot be written: the run goes on, standard error says
      // so, and a stop's reason goes there too.
      {"FullDiskUnderTheConsole",
       listing(basicListing()),
       {"0"},
       1,
       "",
       kComplete,
       "/dev/full",
       "console (standard output): cannot write: No space left on device\n"},
      {"FullDiskUnderTheConsoleAndAStop",
       listing(withLine(5, sampleLine("1\x7f.0", {"1", "2", "3", "0", "0", "0"}))),
       {"0"},
       1,
       "",
       kPlotFilesOnly,
       "/dev/full",
       "console (standard output): cannot write: No space left on device\n"
       R"(zotrema.sig line 5, columns 2-9: "    1\x7f.0" is not a number)"
       "\n"},
      // Runstring parameters: huge values and junk.
      {"ParameterBelowTheIntegerRange",
       listing(basicListing()),
       {"-2147483649"},
       1,
       R"(runstring parameter 1: "-2147483649" is out of the 32-bit integer range)",
       kUntouched},
      {"ParametersAtTheIntegerLimits",
       listing(basicListing()),
       {"-2147483648", "2147483647"},
       0,
       kClosingAdvice,
       kComplete},
      // 100 000 digits: one argument of a megabyte exceeds what exec passes on.
      {"ParameterOf100000Digits",
       listing(basicListing()),
       {std::string(100000, '7')},
       1,
       R"(runstring parameter 1: ")" + std::string(72, '7') +
           R"(" is out of the 32-bit integer range)",
       kUntouched},
      // Only the first 72 characters count: the 73rd is cut off.
      {"ParameterDigitBeyondColumn72",
       listing(basicListing()),
       {std::string(72, '0') + "5"},
       0,
       kClosingAdvice,
       kComplete},
      {"ParameterDigitInColumn72",
       listing(basicListing()),
       {std::string(71, '0') + "5"},
       1,
       "baseline count 5 exceeds the 2 samples per trace of the listing",
       kPlotFilesOnly},
      {"ParameterBlankFor72Columns",
       listing(basicListing()),
       {std::string(72, ' ') + "5"},
       1,
       "runstring parameter 1 is blank",
       kUntouched},
      {"ParameterWithControlByte",
       listing(basicListing()),
       {"\x01"},
       1,
       R"(runstring parameter 1: "\x01" is not an integer)",
       kUntouched},
      {"ParameterWithQuoteAndBackslash",
       listing(basicListing()),
       {R"(5"\)"},
       1,
       R"(runstring parameter 1: "5\"\\" is not an integer)",
       kUntouched},
      {"ParameterAfterATab",
       listing(basicListing()),
       {"\t7"},
       1,
       R"(runstring parameter 1: "\x097" is not an integer)",
       kUntouched},
      {"SecondParameterASignAlone",
       listing(basicListing()),
       {"0", "-"},
       1,
       R"(runstring parameter 2: "-" is not an integer)",
       kUntouched},
      {"ParameterSlash", listing(basicListing()), {"/", "/"}, 0, kClosingAdvice, kComplete},
      // Options: a bad one stops the run before the listing is opened.
      {"UnknownOption",
       listing(basicListing()),
       {"0", "--sca", "sac"},
       1,
       R"(unknown option "--sca"; --help lists the options)",
       kUntouched},
      {"SacWithoutItsDirectory",
       listing(basicListing()),
       {"0", "--sac"},
       1,
       "option --sac needs a value: --sac DIR",
       kUntouched},
      // A component list is read before the listing is opened or the SAC directory created.
      {"SacComponentUnknown",
       listing(basicListing()),
       {"0", "--sac", "sac", "--sac-components", "enx"},
       1,
       R"(option --sac-components "enx": unknown component "x"; give letters from enzrt, each )"
       "at most once",
       kUntouched},
      {"SacComponentRepeated",
       listing(basicListing()),
       {"0", "--sac", "sac", "--sac-components=zrz"},
       1,
       R"(option --sac-components "zrz": component "z" given twice; give letters from enzrt, )"
       "each at most once",
       kUntouched},
      {"SacComponentsEmpty",
       listing(basicListing()),
       {"0", "--sac", "sac", "--sac-components="},
       1,
       "option --sac-components needs a value: --sac-components LETTERS",
       kUntouched},
      {"SacComponentsWithoutSac",
       listing(basicListing()),
       {"0", "--sac-components", "rt"},
       1,
       "option --sac-components needs --sac DIR, the directory of the SAC files it chooses",
       kUntouched},
      // ... and its reason goes to standard error when the console is full;
      // --version there is a failure too.
      {"UnknownOptionUnderAFullConsole",
       listing(basicListing()),
       {"0", "--sca", "sac"},
       1,
       "",
       kUntouched,
       "/dev/full",
       "console (standard output): cannot write: No space left on device\n"
       R"(unknown option "--sca"; --help lists the options)"
       "\n"},
      {"VersionUnderAFullConsole",
       listing(basicListing()),
       {"--version"},
       1,
       "",
       kUntouched,
       "/dev/full",
       "console (standard output): cannot write: No space left on device\n"},
      // The record section's file is created before the listing is opened.
      {"SectionWithoutItsFile",
       listing(basicListing()),
       {"0", "--section"},
       1,
       "option --section needs a value: --section FILE",
       kUntouched},
      // The section's own options: refused before the picture or anything else is created.
      {"SectionOptionWithoutSection",
       listing(basicListing()),
       {"0", "--section-reduce", "6"},
       1,
       "option --section-reduce needs --section FILE, the record section it changes",
       kUntouched},
      {"SectionFillWithoutSection",
       listing(basicListing()),
       {"--section-fill", "0"},
       1,
       "option --section-fill needs --section FILE, the record section it changes",
       kUntouched},
      {"SectionComponentsEmpty",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-components="},
       1,
       "option --section-components needs a value: --section-components LETTERS",
       kUntouched},
      {"SectionComponentUnknown",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-components", "zrx"},
       1,
       "option --section-components \"zrx\": unknown component \"x\"; give letters from enzrt, "
       "each at most once",
       kUntouched},
      {"SectionComponentRepeated",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-components", "zrz"},
       1,
       "option --section-components \"zrz\": component \"z\" given twice; give letters from enzrt, "
       "each at most once",
       kUntouched},
      {"SectionReduceZero",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-reduce", "0"},
       1,
       "option --section-reduce \"0\": give the reduction velocity in km/s, a positive finite "
       "number",
       kUntouched},
      {"SectionReduceNegative",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-reduce=-6"},
       1,
       "option --section-reduce \"-6\": give the reduction velocity in km/s, a positive finite "
       "number",
       kUntouched},
      {"SectionReduceInfinite",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-reduce", "inf"},
       1,
       "option --section-reduce \"inf\": give the reduction velocity in km/s, a positive finite "
       "number",
       kUntouched},
      {"SectionReduceNotANumber",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-reduce", "6km/s"},
       1,
       "option --section-reduce \"6km/s\": give the reduction velocity in km/s, a positive finite "
       "number",
       kUntouched},
      {"SectionScaleUnknown",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-scale", "stream"},
       1,
       "option --section-scale \"stream\": give trace, section or distance:K with K a finite "
       "number (|x|^K)",
       kUntouched},
      {"SectionScaleExponentMissing",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-scale", "distance:"},
       1,
       "option --section-scale \"distance:\": give trace, section or distance:K with K a finite "
       "number (|x|^K)",
       kUntouched},
      {"SectionScaleExponentNaN",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-scale", "distance:nan"},
       1,
       "option --section-scale \"distance:nan\": give trace, section or distance:K with K a finite "
       "number (|x|^K)",
       kUntouched},
      {"SectionGainZero",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-gain", "0"},
       1,
       "option --section-gain \"0\": give the gain, a positive finite number",
       kUntouched},
      {"SectionGainInfinite",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-gain", "1e999"},
       1,
       "option --section-gain \"1e999\": give the gain, a positive finite number",
       kUntouched},
      {"SectionTimeWithoutColon",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-time", "10"},
       1,
       "option --section-time \"10\": no colon; give FROM:TO in s, either end left out, FROM below "
       "TO",
       kUntouched},
      {"SectionTimeWithoutEnds",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-time", ":"},
       1,
       "option --section-time \":\": no end; give FROM:TO in s, either end left out, FROM below TO",
       kUntouched},
      {"SectionTimeEndNotANumber",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-time", "0:ten"},
       1,
       "option --section-time \"0:ten\": an end that is not a finite number; give FROM:TO in s, "
       "either end left out, FROM below TO",
       kUntouched},
      {"SectionTimeNotIncreasing",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-time", "5:5"},
       1,
       "option --section-time \"5:5\": the ends do not increase; give FROM:TO in s, either end "
       "left out, FROM below TO",
       kUntouched},
      {"SectionDistanceDecreasing",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-distance=600:200"},
       1,
       "option --section-distance \"600:200\": the ends do not increase; give FROM:TO in km, "
       "either end left out, FROM below TO",
       kUntouched},
      {"SectionDistanceInfiniteEnd",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-distance", "-inf:200"},
       1,
       "option --section-distance \"-inf:200\": an end that is not a finite number; give FROM:TO "
       "in km, either end left out, FROM below TO",
       kUntouched},
      // Each end finite, but not the span between them: no axis can be drawn over it.
      {"SectionDistanceSpanBeyondDoubles",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-distance=-1e308:1e308"},
       1,
       "option --section-distance \"-1e308:1e308\": a span from FROM to TO that is not a finite "
       "number; give FROM:TO in km, either end left out, FROM below TO",
       kUntouched},
      {"SectionTimeSpanBeyondDoubles",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-time", "-1.7e308:1.7e308"},
       1,
       "option --section-time \"-1.7e308:1.7e308\": a span from FROM to TO that is not a finite "
       "number; give FROM:TO in s, either end left out, FROM below TO",
       kUntouched},
      {"SectionInAMissingDirectory",
       listing(basicListing()),
       {"0", "--section", "missing/section.svg"},
       1,
       R"("missing/section.svg": cannot create: No such file or directory)",
       kUntouched},
      {"SectionIsADirectory",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "section.svg");
         return std::string();
       }),
       {"0", "--section=section.svg"},
       1,
       R"("section.svg": cannot create: Is a directory)",
       plus(kUntouched, {"section.svg/"})},
      {"SectionInAReadOnlyDirectory_SkippedAsRoot",
       basicAnd([](const fs::path &work) {
         fs::create_directory(work / "pictures");
         fs::permissions(work / "pictures", fs::perms::owner_read | fs::perms::owner_exec);
         return canCreateIn(work / "pictures") ? unstoppedBy("creating files in pictures/")
                                               : std::string();
       }),
       {"0", "--section", "pictures/section.svg"},
       1,
       R"("pictures/section.svg": cannot create: Permission denied)",
       plus(kUntouched, {"pictures/"})},
      // Creating the picture would empty the listing before it is read.
      {"SectionIsTheListing",
       listing(basicListing()),
       {"0", "--section", "./zotrema.sig"},
       1,
       R"("./zotrema.sig": is the listing zotrema.sig; the record section would replace it)",
       kUntouched},
      // ... or, without a listing, would be read as an empty one.
      {"SectionNamingAMissingListing",
       [](const Scratch &) { return std::string(); },
       {"0", "--section", "zotrema.sig"},
       1,
       R"("zotrema.sig": is the listing zotrema.sig; the record section would replace it)",
       {"talvek/"}},
      {"SectionLinkedToAMissingListing",
       [](const Scratch &scratch) {
         fs::create_symlink("zotrema.sig", scratch.work() / "section.svg");
         return std::string();
       },
       {"0", "--section", "section.svg"},
       1,
       R"("section.svg": is the listing zotrema.sig; the record section would replace it)",
       {"talvek/", "section.svg -> zotrema.sig"}},
      // A dangling link in the listing's place leads to the picture: the new
      // file goes again, the link stays.
      {"SectionWhereTheListingLinkLeads",
       [](const Scratch &scratch) {
         fs::create_symlink("section.svg", scratch.work() / "zotrema.sig");
         return std::string();
       },
       {"0", "--section", "section.svg"},
       1,
       R"("section.svg": is the listing zotrema.sig; the record section would replace it)",
       {"talvek/", "zotrema.sig -> section.svg"}},
      // Nor the SAC directory, there or to be made.
      {"SectionIsTheSacDirectory",
       listing(basicListing()),
       {"--sac", "sac", "--section", "sac", "0"},
       1,
       R"("sac": is the SAC directory sac; the record section would replace it)",
       kUntouched},
      // Nor the plot-parameter files, of an earlier run or of this one.
      {"SectionIsAnEarlierPlotParameterFile",
       basicAnd([](const fs::path &work) {
         std::ofstream(work / "kalemotz.par") << "an earlier run's\n";
         return std::string();
       }),
       {"0", "--section", "./kalemotz.par"},
       1,
       R"("./kalemotz.par": is the plot-parameter file kalemotz.par; the record section would replace it)",
       plus(kUntouched, {"kalemotz.par"})},
      {"SectionIsAPlotParameterFileOfThisRun",
       listing(basicListing()),
       {"0", "--section", "kalemote.par"},
       1,
       R"("kalemote.par": is the plot-parameter file kalemote.par; the record section would replace it)",
       kUntouched},
      // A picture named like a trace file stops the run at that trace file,
      // which goes again; the picture was never put in place.
      {"SectionNamedLikeATraceFile",
       listing(basicListing()),
       {"0", "--section", "talvek/r0123a045.z"},
       1,
       R"(talvek/r0123a045.z: is the record section "talvek/r0123a045.z"; the trace file would write over it)",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n"})},
      // ... and one that a trace file's dangling link leads to: the file the
      // link made goes again, the link stays.
      {"SectionWhereATraceFileLinkLeads",
       basicWithLink("../section.svg", "talvek/r0123a045.n"),
       {"0", "--section", "section.svg"},
       1,
       R"(talvek/r0123a045.n: is the record section "section.svg"; the trace file would write over it)",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n -> ../section.svg"})},
      // ... and so does one that replaces an earlier trace file of that name,
      // which stays as it was.
      {"SectionNamedLikeAnEarlierTraceFile",
       basicAnd([](const fs::path &work) {
         std::ofstream(work / "talvek" / "r0123a045.z") << "an earlier run's\n";
         return std::string();
       }),
       {"0", "--section", "talvek/r0123a045.z"},
       1,
       R"(talvek/r0123a045.z: is the record section "talvek/r0123a045.z"; the trace file would write over it)",
       plus(kPlotFilesOnly, {"talvek/r0123a045.e", "talvek/r0123a045.n", "talvek/r0123a045.z"}),
       "",
       "",
       {{"talvek/r0123a045.z", "an earlier run's\n"}}},
      {"SectionNameWithControlBytes",
       listing(basicListing()),
       {"0", "--section", "no\nsuch/\x1b[31m.svg"},
       1,
       R"("no\x0asuch/\x1b[31m.svg": cannot create: No such file or directory)",
       kUntouched},
      // A run that stops leaves an earlier picture as it was, and nothing beside it.
      {"SectionKeptWithoutAListing",
       [](const Scratch &) { return std::string(); },
       {"--section", "old.svg", "100"},
       1,
       "zotrema.sig: cannot open: No such file or directory",
       {"talvek/", "old.svg"},
       "",
       "",
       {{"old.svg", "an earlier picture\n"}}},
      {"SectionKeptWhenTheListingIsCutInItsSecondTrace",
       listing(joinLines({kTitle, parameterLine("2", "2", "0.0", "1.0"),
                          traceHeaderLine("12.3", "45.0"), basicLines()[3], basicLines()[4],
                          traceHeaderLine("22.3", "45.0"), basicLines()[3]})),
       {"--section", "old.svg", "0"},
       1,
       "zotrema.sig line 8: the listing ends early, expected sample line 2 of trace 2",
       plus(kComplete, {"old.svg"}),
       "",
       "",
       {{"old.svg", "an earlier picture\n"}}},
      {"SectionKeptWhenTheBaselineCountExceedsTheCapacity",
       listing(basicListing()),
       {"--section", "old.svg", "16501"},
       1,
       "baseline count 16501 exceeds the capacity of 16500 samples",
       plus(kPlotFilesOnly, {"old.svg"}),
       "",
       "",
       {{"old.svg", "an earlier picture\n"}}},
      // Its write failure is found when it is closed, after every other file.
      {"FullDiskUnderTheSection",
       basicWithLink("/dev/full", "section.svg"),
       {"0", "--section", "section.svg"},
       1,
       R"("section.svg": cannot write: No space left on device)",
       plus(kComplete, {"section.svg -> /dev/full"})},
      // A kernel set that no processor or no build has is refused before
      // anything is opened, as a bad option is; an empty value is no choice.
      {"UnknownKernelSet",
       listing(basicListing()),
       {"0", "--sac", "sac", "--section", "s.svg"},
       1,
       R"(environment variable ZK_VECTOR_PATH "sse\x0a2": no such kernel set (avx512, avx2, portable))",
       kUntouched,
       "",
       "",
       {},
       {{"ZK_VECTOR_PATH", "sse\n2"}}},
      {"KernelSetNamedInCapitals",
       listing(basicListing()),
       {"0"},
       1,
       R"(environment variable ZK_VECTOR_PATH "AVX2": no such kernel set (avx512, avx2, portable))",
       kUntouched,
       "",
       "",
       {},
       {{"ZK_VECTOR_PATH", "AVX2"}}},
      {"EmptyKernelSetNameChoosesNone",
       listing(basicListing()),
       {"0"},
       0,
       kClosingAdvice,
       kComplete,
       "",
       "",
       {},
       {{"ZK_VECTOR_PATH", ""}}},
      {"FourJunkParameters",
       listing(basicListing()),
       {"x", "", "\x01", "99999999999999"},
       0,
       kClosingAdvice,
       kComplete},
  };
}

void PrintTo(const HostileCase &c, std::ostream *os) {
  *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, StopsCleanlyOrConverts) {
  const HostileCase &c = GetParam();
  Scratch scratch(kRunLimit);
  for (const auto &[name, text] : c.earlier)
    scratch.write(name, text);
  if (const std::string reason = c.arrange(scratch); !reason.empty())
    GTEST_SKIP() << reason;
  // No run, stopped or not, writes over the listing it reads.
  const fs::path listingPath = scratch.work() / "zotrema.sig";
  const bool listed = fs::is_regular_file(fs::symlink_status(listingPath));
  const std::string listingBefore = listed ? readWholeFile(listingPath) : std::string();
  std::vector<std::unique_ptr<ScopedVariable>> variables;
  for (const auto &[name, value] : c.environment)
    variables.push_back(std::make_unique<ScopedVariable>(name, value));
  const RunResult run = scratch.run(c.parameters, c.consolePath);
  variables.clear();
  if (listed) {
    EXPECT_EQ(readWholeFile(listingPath), listingBefore) << "the listing was written over";
  }
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  EXPECT_EQ(lastLine(run.console), c.lastLine) << run.console;
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(scratch.entries(), c.entries);
  for (const auto &[name, text] : c.earlier)
    EXPECT_EQ(readWholeFile(scratch.work() / name), text) << name << " was written over";
  if (c.exitStatus == 1 && !run.console.empty()) {
    EXPECT_EQ(run.console.find(kClosingAdvice), std::string::npos) << "a stop reports success";
  }
}

INSTANTIATE_TEST_SUITE_P(BadInput, HostileInput, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                           return std::string(info.param.name);
                         });

// The reading options of the record section, each refusal before the
// picture or any other file is created: `options` after "0 --section s.svg".
HostileCase refusedSectionValue(const char *name, std::vector<std::string> options,
                                std::string lastLine) {
  std::vector<std::string> parameters = {"0", "--section", "s.svg"};
  parameters.insert(parameters.end(), options.begin(), options.end());
  return {name, listing(basicListing()), std::move(parameters), 1, std::move(lastLine), kUntouched};
}

std::vector<HostileCase> sectionReadingCases() {
  const std::string filter = "; give lowpass:F, highpass:F or bandpass:F1:F2, each corner in Hz, "
                             "positive and finite, F1 below F2";
  const std::string lines = "; give V[,V...] in km/s, each positive and finite, at most 8";
  const std::string noNyquist = " has no Nyquist frequency: the sampling interval, from the start "
                                "and end time and the samples per trace, is not a positive finite "
                                "number";
  const auto needs = [](const char *option) {
    return "option " + std::string(option) + " needs --section FILE, the record section it changes";
  };
  return {
      {"FilterWithoutSection",
       listing(basicListing()),
       {"0", "--section-filter", "lowpass:1"},
       1,
       needs("--section-filter"),
       kUntouched},
      {"OrderWithoutSection",
       listing(basicListing()),
       {"--section-order=azimuth"},
       1,
       needs("--section-order"),
       kUntouched},
      {"LinesWithoutSection",
       listing(basicListing()),
       {"--section-lines", "6", "0"},
       1,
       needs("--section-lines"),
       kUntouched},
      refusedSectionValue("FilterOfUnknownKind", {"--section-filter", "notch:1"},
                          R"(option --section-filter "notch:1": unknown kind "notch")" + filter),
      refusedSectionValue("FilterKindInCapitals", {"--section-filter", "Lowpass:1"},
                          R"(option --section-filter "Lowpass:1": unknown kind "Lowpass")" +
                              filter),
      refusedSectionValue("FilterWithoutCorner", {"--section-filter", "lowpass"},
                          R"(option --section-filter "lowpass": no corner)" + filter),
      refusedSectionValue("FilterWithEmptyCorner", {"--section-filter=highpass:"},
                          R"(option --section-filter "highpass:": no corner)" + filter),
      refusedSectionValue("FilterCornerZero", {"--section-filter", "highpass:0"},
                          R"(option --section-filter "highpass:0": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("FilterCornerNegative", {"--section-filter", "bandpass:-1:2"},
                          R"(option --section-filter "bandpass:-1:2": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("FilterCornerInfinite", {"--section-filter", "lowpass:inf"},
                          R"(option --section-filter "lowpass:inf": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("FilterCornerNotANumber", {"--section-filter", "bandpass:1:nan"},
                          R"(option --section-filter "bandpass:1:nan": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("FilterCornerWithUnit", {"--section-filter", "lowpass:2Hz"},
                          R"(option --section-filter "lowpass:2Hz": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("LowpassWithTwoCorners", {"--section-filter", "lowpass:1:2"},
                          R"(option --section-filter "lowpass:1:2": more than one corner)" +
                              filter),
      refusedSectionValue("BandWithOneCorner", {"--section-filter", "bandpass:2"},
                          R"(option --section-filter "bandpass:2": one corner, where a band has )"
                          "two" +
                              filter),
      refusedSectionValue("BandWithThreeCorners", {"--section-filter", "bandpass:1:2:3"},
                          R"(option --section-filter "bandpass:1:2:3": a corner that is not a )"
                          "positive finite number" +
                              filter),
      refusedSectionValue("BandCornersEqual", {"--section-filter", "bandpass:5:5"},
                          R"(option --section-filter "bandpass:5:5": the corners do not )"
                          "increase" +
                              filter),
      refusedSectionValue("BandCornersDecreasing", {"--section-filter", "bandpass:8:0.5"},
                          R"(option --section-filter "bandpass:8:0.5": the corners do not )"
                          "increase" +
                              filter),
      refusedSectionValue("OrderUnknown", {"--section-order", "time"},
                          R"(option --section-order "time": give distance or azimuth)"),
      refusedSectionValue("LinesOnlyCommas", {"--section-lines", ","},
                          R"(option --section-lines ",": no velocity)" + lines),
      refusedSectionValue("LinesEmptyVelocity", {"--section-lines", "6,,3.5"},
                          R"(option --section-lines "6,,3.5": velocity "" is not a positive )"
                          "finite number" +
                              lines),
      refusedSectionValue("LinesTrailingComma", {"--section-lines", "6,"},
                          R"(option --section-lines "6,": velocity "" is not a positive finite )"
                          "number" +
                              lines),
      refusedSectionValue("LinesZeroVelocity", {"--section-lines", "6,0"},
                          R"(option --section-lines "6,0": velocity "0" is not a positive )"
                          "finite number" +
                              lines),
      refusedSectionValue("LinesNegativeVelocity", {"--section-lines=-8"},
                          R"(option --section-lines "-8": velocity "-8" is not a positive )"
                          "finite number" +
                              lines),
      refusedSectionValue("LinesInfiniteVelocity", {"--section-lines", "8,inf"},
                          R"(option --section-lines "8,inf": velocity "inf" is not a positive )"
                          "finite number" +
                              lines),
      refusedSectionValue("LinesNineVelocities", {"--section-lines", "1,2,3,4,5,6,7,8,9"},
                          R"(option --section-lines "1,2,3,4,5,6,7,8,9": more than 8 )"
                          "velocities" +
                              lines),
      // The basic listing's two samples a second apart: Nyquist at 0.5 Hz,
      // known once its header is read; the picture of an earlier run stays
      // as it was, and a stopped run leaves none of its own.
      {"FilterCornerAtNyquist",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-filter", "lowpass:0.5"},
       1,
       "zotrema.sig line 2: the --section-filter corner 0.5 Hz is at or above the Nyquist "
       "frequency 0.5 Hz of the sampling interval 1 s",
       plus(kPlotFilesOnly, {"s.svg"}),
       "",
       "",
       {{"s.svg", "the earlier picture\n"}}},
      {"BandUpperCornerAboveNyquist",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-filter", "bandpass:0.1:0.7"},
       1,
       "zotrema.sig line 2: the --section-filter corner 0.7 Hz is at or above the Nyquist "
       "frequency 0.5 Hz of the sampling interval 1 s",
       kPlotFilesOnly},
      {"FilterCornerBelowNyquist",
       listing(basicListing()),
       {"0", "--section", "s.svg", "--section-filter", "highpass:0.49"},
       0,
       kClosingAdvice,
       plus(kComplete, {"s.svg"})},
      // One sample a trace gives no sampling interval (0 s over 0 steps), and
      // time running backwards a negative one: neither has a Nyquist frequency.
      {"FilterOnOneSampleTraces",
       listing(joinLines({kTitle, parameterLine("1", "1", "0.0", "0.0"),
                          traceHeaderLine("12.3", "45.0"),
                          sampleLine("0.0", {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"})})),
       {"0", "--section", "s.svg", "--section-filter", "lowpass:1"},
       1,
       "zotrema.sig line 2: the --section-filter corner 1 Hz" + noNyquist,
       kPlotFilesOnly},
      {"FilterOnTimeRunningBackwards",
       listing(withLine(2, parameterLine("2", "1", "1.0", "0.0"))),
       {"0", "--section", "s.svg", "--section-filter", "bandpass:0.1:0.2"},
       1,
       "zotrema.sig line 2: the --section-filter corner 0.1 Hz" + noNyquist,
       kPlotFilesOnly},
  };
}

INSTANTIATE_TEST_SUITE_P(SectionReading, HostileInput, ::testing::ValuesIn(sectionReadingCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Listings that must convert exactly like a plain one

// Two traces whose lines end before their last field is full, so that a
// carriage return left in a line would land inside a field or a text.
std::vector<std::string> shortLines() {
  return {"Short title",
          "nsa=    3 nr=  2   t0=       0.0    tn=       1.0",
          "dis=      12.3 azi=  45.0",
          sampleLine("0.0", {"1.0", "2.0", "3.0", "0.5", "0.25", "-1.0"}),
          sampleLine("0.5", {"-1.0", "0.5", "2.0", "0.0", "1.5", "0.75"}),
          sampleLine("1.0", {"0.1234E+01", "5.0-1", "-2.5", "0", "0", "0.5"}),
          "dis=    1012.3 azi= -10.0",
          sampleLine("0.0", {"4.0", "-3.0", "1.0", "0.0", "0.0", "2.5"}),
          sampleLine("0.5", {"0.0", "0.0", "1.0", "0.0", "0.0", "2.5"}),
          sampleLine("1.0", {"1.5", "2.5", "-1.0", "0.0", "0.0", "2.5"})};
}

// The same two traces with sample lines as the producer writes them, every
// field full and at its columns: the lines the converter's fast path reads.
std::vector<std::string> producersShapeLines() {
  return {"Short title",
          "nsa=    3 nr=  2   t0=       0.0    tn=       1.0",
          "dis=      12.3 azi=  45.0",
          "   0.0000 0.4356E-01 0.2370E-01 -.3368E-01 -.5031E-02 0.2659E-01 -.1848E-01",
          "   0.5000 -.1000E+01 0.5000E+00 0.2000E+01 0.0000E+00 0.1500E+01 0.7500E+00",
          "   1.0000 0.1234E+01 0.5000E+00 -.2500E+01 0.9999E-05 -.0000E+00 0.5000E+00",
          "dis=    1012.3 azi= -10.0",
          "   0.0000 0.4000E+01 -.3000E+01 0.1000E+01 0.0000E+00 0.0000E+00 0.2500E+01",
          "   0.5000 0.0000E+00 0.0000E+00 0.1000E+01 0.0000E+00 0.0000E+00 0.2500E+01",
          "   1.0000 0.1500E+01 0.2500E+01 -.1000E+01 0.0000E+00 0.0000E+00 0.2500E+01"};
}

// The columns each line of both listings is read to: title, parameter line,
// trace header, samples.
std::size_t readWidth(std::size_t index) {
  if (index == 0 || index == 2 || index == 6)
    return 72;
  return index == 1 ? 85 : 75;
}

// Junk of `size` characters that no layout reads: printable and control
// bytes, NULs and lone carriage returns among them.
std::string junk(std::size_t size) {
  static constexpr char kPattern[] = "junk\t\0\r\x1b\x7f~#\xff 9.9E+99";
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i)
    text += kPattern[i % (sizeof kPattern - 1)];
  return text;
}

struct EquivalentCase {
  std::string name;
  std::vector<std::string> lines; // of the plain listing
  std::function<std::string(const std::vector<std::string> &lines)> listing;
};

std::vector<EquivalentCase> equivalentCases() {
  struct Variant {
    const char *name;
    std::function<std::string(const std::vector<std::string> &lines)> listing;
  };
  const Variant variants[] = {
      {"CarriageReturnNewline", [](const auto &lines) { return joinLines(lines, "\r\n"); }},
      {"MixedLineEndsAndNoneAtTheEnd",
       [](const auto &lines) {
         std::string text;
         for (std::size_t i = 0; i < lines.size(); ++i)
           text += lines[i] + (i + 1 == lines.size() ? "" : i % 2 == 0 ? "\r\n" : "\n");
         return text;
       }},
      {"MegabyteLinesWithJunkBeyondTheReadColumns",
       [](const auto &lines) {
         std::string text;
         for (std::size_t i = 0; i < lines.size(); ++i)
           text += padded(lines[i], readWidth(i)) + junk(std::size_t{1} << 20) + "\r\n";
         return text;
       }},
      {"ControlBytesInSkippedColumnsAndAfterTheLastTrace",
       [](const auto &lines) {
         std::string text;
         for (std::size_t i = 0; i < lines.size(); ++i) {
           std::string line = padded(lines[i], readWidth(i));
           if (readWidth(i) == 75) // the blank column before each field
             for (std::size_t column : {1, 10, 21, 32, 43, 54, 65})
               line[column - 1] = column % 2 == 0 ? '\t' : '\0';
           text += line + std::string("\0\x1b\r", 3) + "\n";
         }
         return text + junk(4096);
       }},
      // The line reader works through blocks of kReadBlockSize bytes: line
      // ends at and across a block's end.
      {"CarriageReturnNewlineEndingTheFirstBlock",
       [](const auto &lines) {
         std::vector<std::string> longer = lines;
         longer[0] = padded(lines[0], 72) + junk(kReadBlockSize - 2 - 72);
         return joinLines(longer, "\r\n");
       }},
      {"CarriageReturnLastInTheFirstBlock",
       [](const auto &lines) {
         std::vector<std::string> longer = lines;
         longer[0] = padded(lines[0], 72) + junk(kReadBlockSize - 1 - 72);
         return joinLines(longer, "\r\n");
       }},
      {"ShortLineAcrossTheFirstBlock",
       [](const auto &lines) {
         std::vector<std::string> longer = lines;
         // Line 2 and its "\r" end the block; its "\n" begins the next.
         longer[0] = padded(lines[0], 72) + junk(kReadBlockSize - 72 - 2 - lines[1].size() - 1);
         return joinLines(longer, "\r\n");
       }},
  };
  std::vector<EquivalentCase> cases;
  for (const Variant &variant : variants) {
    cases.push_back({std::string("ShortLines") + variant.name, shortLines(), variant.listing});
    cases.push_back(
        {std::string("ProducersShape") + variant.name, producersShapeLines(), variant.listing});
  }
  return cases;
}

void PrintTo(const EquivalentCase &c, std::ostream *os) {
  *os << c.name;
}

class EquivalentListing : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(EquivalentListing, ConvertsLikeThePlainListing) {
  const std::vector<std::string> &lines = GetParam().lines;
  Scratch plain(kRunLimit);
  plain.writeListing(joinLines(lines));
  const RunResult expected = plain.run({"2"});
  ASSERT_EQ(expected.exitStatus, 0) << expected.console;
  ASSERT_EQ(plain.producedFiles().size(), 9u);
  // Only the first 72 characters of the title are echoed.
  ASSERT_NE(expected.console.find(std::string("\n") + padded("Short title", 72) + "\n"),
            std::string::npos);

  Scratch variant(kRunLimit);
  variant.writeListing(GetParam().listing(lines));
  const RunResult run = variant.run({"2"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.console, expected.console);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(variant.producedFiles(), plain.producedFiles());
}

INSTANTIATE_TEST_SUITE_P(BadInput, EquivalentListing, ::testing::ValuesIn(equivalentCases()),
                         [](const ::testing::TestParamInfo<EquivalentCase> &info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The record section's scratch file

// A scale of the whole section needs a scratch file in $TMPDIR; one that
// cannot be created stops the run before any other file is touched, the
// plot-parameter files of an earlier run among them.
TEST(BadInputSection, AScratchFileThatCannotBeCreatedStopsBeforeAnyOtherFile) {
  Scratch scratch(kRunLimit);
  scratch.writeListing(basicListing());
  const std::map<std::string, std::string> earlier = {{"kalemote.par", "earlier e\n"},
                                                      {"kalemotn.par", "earlier n\n"},
                                                      {"kalemotz.par", "earlier z\n"}};
  for (const auto &[name, text] : earlier)
    scratch.write(name, text);
  const char *const saved = std::getenv("TMPDIR");
  const std::string tmpdir = saved != nullptr ? saved : "";
  ASSERT_EQ(setenv("TMPDIR", "/nonexistent", 1), 0);
  const RunResult run = scratch.run({"--section", "s.svg", "--section-scale", "section", "0"});
  if (saved != nullptr)
    setenv("TMPDIR", tmpdir.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(
      lastLine(run.console),
      R"("s.svg": its scratch file in "/nonexistent": cannot create: No such file or directory)");
  EXPECT_EQ(scratch.producedFiles(), earlier);
}

// ---------------------------------------------------------------------------
// Numbers beyond the float range

TEST(BadInputNumbers, HugeExponentsReadAsInfinityAndTheRunCompletes) {
  // Azimuth 0: east = column 2 + 5, north = column 1 + 4, vertical = column 3 + 6.
  // The vertical sums are +inf + 0, 0 + -inf and 0 + +inf (an exponent far
  // beyond any integer), and a tiny value reads as 0. The end time is
  // infinite, and so is the interval. The second trace's distance and azimuth
  // are infinite: their codes fit no name field, and a cosine of infinity is
  // not a number, which the rotation spreads over east and north.
  const std::vector<std::string> lines = {
      "Numbers beyond the float range",
      parameterLine("3", "2", "0.0", "1.0E+99999"),
      traceHeaderLine("12.3", "0.0"),
      sampleLine("1E+99999", {"1.0", "-1.0", "1.0E+99999", "0", "0", "0"}),
      sampleLine("0.5", {"2.0", "-2.0", "0", "0", "0", "-1E+999999"}),
      sampleLine("1.0", {"3.0", "-3.0", "1.0E-99999", "0", "0", "1E99999999"}),
      traceHeaderLine("1.0E+99999", "-1E999"),
      sampleLine("0.0", {"1.0", "1.0", "1.0", "0", "0", "0"}),
      sampleLine("0.5", {"1.0", "1.0", "2.0", "0", "0", "0"}),
      sampleLine("1.0", {"1.0", "1.0", "3.0", "0", "0", "0"}),
  };
  Scratch scratch(kRunLimit);
  scratch.writeListing(joinLines(lines));
  const RunResult run = scratch.run({"0"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(lastLine(run.console), kClosingAdvice);
  EXPECT_EQ(run.errors, "");

  const auto file = [](std::string_view name, std::string_view data) {
    return "synthetic seismogram from zotrema talvek\\r" + std::string(name) + "\n" +
           rightJustified("3", 10) + "(5e10.4)" + std::string(12, ' ') +
           rightJustified("Infinity", 10) + "\n" + std::string(data) + "\n";
  };
  const std::map<std::string, std::string> expected = {
      {"talvek/r0123a000.e", file("0123a000.e", "-.1000E+01-.2000E+01-.3000E+01")},
      {"talvek/r0123a000.n", file("0123a000.n", "0.1000E+010.2000E+010.3000E+01")},
      {"talvek/r0123a000.z", file("0123a000.z", "  Infinity -Infinity  Infinity")},
      {"talvek/r****a***.e", file("****a***.e", "       NaN       NaN       NaN")},
      {"talvek/r****a***.n", file("****a***.n", "       NaN       NaN       NaN")},
      {"talvek/r****a***.z", file("****a***.z", "0.1000E+010.2000E+010.3000E+01")},
  };
  std::map<std::string, std::string> outputs = scratch.producedFiles();
  for (const char *par : {"kalemote.par", "kalemotn.par", "kalemotz.par"})
    EXPECT_EQ(outputs.erase(par), 1u) << par;
  EXPECT_EQ(outputs, expected);
}

// The record reader on fields wider than any of the listing's: an exponent of
// ten or more digits saturates instead of overflowing, however it is read.
TEST(BadInputNumbers, WideFieldsWithLongExponents) {
  struct Case {
    const char *layout;
    const char *record;
    float expected;
  };
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"(e20.4)", "1E2222222222", kInfinity},
      {"(e20.4)", "-1.5D+99999999999", -kInfinity},
      {"(f30.4)", "1.0+22222222222222222222", kInfinity},
      {"(e20.4)", "1E-2222222222", 0.0f},
      {"(e20.4)", "12345.6E-9999999999", 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.record);
    Layout layout;
    ASSERT_TRUE(parseLayout(c.layout, layout));
    float value = 42.0f;
    const ReadTarget targets[] = {&value};
    EXPECT_TRUE(readRecord(layout, c.record, targets).ok());
    EXPECT_EQ(value, c.expected);
  }
}

// ---------------------------------------------------------------------------
// Counts at their limits

TEST(BadInputLimits, TraceOf16500SamplesConvertsInFull) {
  const std::string sample = sampleLine("0.0", {"1.0", "2.0", "3.0", "0.0", "0.0", "0.0"}) + "\n";
  std::string listing = joinLines({"Full capacity", parameterLine("16500", "1", "0.0", "16.499"),
                                   traceHeaderLine("12.3", "45.0")});
  for (int j = 0; j < 16500; ++j)
    listing += sample;
  Scratch scratch(kRunLimit);
  scratch.writeListing(listing);
  // A baseline fit over the whole capacity, and a limit equal to the count.
  const RunResult run = scratch.run({"16500", "16500"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(lastLine(run.console), kClosingAdvice);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(scratch.entries(), kComplete);
  for (char letter : {'e', 'n', 'z'}) {
    const std::string text =
        readWholeFile(scratch.work() / "talvek" / (std::string("r0123a045.") + letter));
    const std::size_t secondLine = text.find('\n') + 1;
    EXPECT_EQ(text.substr(secondLine, 41),
              rightJustified("16500", 10) + "(5e10.4)" + std::string(12, ' ') + "  0.001000\n");
    // Two header lines and 3300 lines of five samples.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3302);
  }
}

TEST(BadInputLimits, TraceCountOf999WritesEveryName) {
  // No samples: 999 header lines, distances 0.1 … 99.9 give names r0001 … r0999.
  std::vector<std::string> lines = {"The most receivers", parameterLine("0", "999", "0.0", "1.0")};
  std::set<std::string> entries = kPlotFilesOnly;
  std::string east = "0,999, 24.0, 15.0,  1,       0, 0.8\n";
  for (int trace = 1; trace <= 999; ++trace) {
    lines.push_back(
        traceHeaderLine(std::to_string(trace / 10) + "." + std::to_string(trace % 10), "0.0"));
    char code[5];
    std::snprintf(code, sizeof code, "%04d", trace);
    for (char letter : {'e', 'n', 'z'})
      entries.insert("talvek/r" + std::string(code) + "a000." + letter);
    east += "talvek\\r" + std::string(code) + "a000.e\n";
  }
  Scratch scratch(kRunLimit);
  scratch.writeListing(joinLines(lines));
  const RunResult run = scratch.run({"0"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(lastLine(run.console), kClosingAdvice);
  EXPECT_EQ(run.console.find("warning"), std::string::npos);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(scratch.entries(), entries);
  EXPECT_EQ(readWholeFile(scratch.work() / "kalemote.par"),
            east + "synthetic E seismograms from ZOTREMA\n");
}

} // namespace
} // namespace zk
