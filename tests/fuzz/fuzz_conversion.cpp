// Fuzz target of a whole conversion run. The input is
//   one flags byte: bits 0-1 the number of runstring parameters (0-3),
//                   bit 2 set: no talvek/ directory, bit 3 set: no listing,
//                   bit 6 set: four parameters more (room for the record
//                   section's options together);
//   that many runstring parameters, each ended by a NUL byte;
//   the rest: the listing zotrema.sig.
// A flags byte of '0', '1', '2' or '3' keeps a seed readable as text.
// Parameters may be options; an input that gives an option and a parameter
// holding a '/' is passed over, so that no option can write outside the
// working directory.
//
// Each input runs in the same private working directory, emptied before the
// run; the console goes to a file beside it. Beyond the sanitizers' checks it
// asserts what every run must give: exit status 0 or 1, a console of whole
// lines without control characters, after a stop one message line of a known
// form as the last line and no closing advice, after a complete run the
// closing advice last, and plot-parameter files whose names are files written.
// A listing without carriage returns runs a second time with "\r\n" line ends,
// which must change nothing.

#include "app/run.h"
#include "format/message_text.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kParameterCountMask = 0x03;
constexpr std::uint8_t kNoTraceDirectory = 0x04;
constexpr std::uint8_t kNoListing = 0x08;
constexpr std::uint8_t kMoreParameters = 0x40;

constexpr std::string_view kClosingAdvice = "kalemotz.par to kalemot.par, then type kalemot";
// --help and --version end a run at once, with status 0 and no file written.
constexpr std::string_view kUsageStart = "Usage: zotrema2kalemot ";
constexpr std::string_view kVersionStart = "zotrema2kalemot ";
constexpr std::string_view kPlotFiles[] = {"kalemote.par", "kalemotn.par", "kalemotz.par"};
constexpr std::string_view kTitles[] = {"synthetic E seismograms from ZOTREMA",
                                        "synthetic N seismograms from ZOTREMA",
                                        "synthetic Z seismograms from ZOTREMA"};
// Every stop message begins with what it is about: a fixed file or subject,
// or the path an option gave.
constexpr std::string_view kMessageStarts[] = {
    "zotrema.sig: ",  "zotrema.sig line ", "runstring parameter ", "baseline count ", "talvek/r",
    "kalemote.par: ", "kalemotn.par: ",    "kalemotz.par: ",       "unknown option ", "option ",
};

constexpr std::string_view kSandboxPrefix = "zk-fuzz-";

struct Sandbox {
  fs::path root;
  fs::path work;
  fs::path console;
};

[[noreturn]] void fail(const char *what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void check(bool condition, const char *what, std::string_view detail = {}) {
  if (!condition)
    fail(what, detail);
}

// Working directories of fuzzing processes that have ended: libFuzzer may end
// a process without running its exit handlers.
void removeAbandonedSandboxes(const fs::path &base) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kSandboxPrefix))
      continue;
    const long pid = std::strtol(name.c_str() + kSandboxPrefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      fs::remove_all(entry.path(), ignored);
  }
}

// A private directory named after the process, in memory where the system
// offers one; standard output is redirected into it for the whole session.
Sandbox &sandbox() {
  // Never destroyed, so that the exit handler below still finds it.
  static Sandbox *const box = [] {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    removeAbandonedSandboxes(base);
    const fs::path root = base / (std::string(kSandboxPrefix) + std::to_string(getpid()));
    std::error_code ignored;
    fs::remove_all(root, ignored);
    auto *created = new Sandbox{root, root / "work", root / "console.txt"};
    if (!fs::create_directories(created->work, ignored))
      fail("cannot create the working directory");
    if (std::freopen(created->console.c_str(), "w", stdout) == nullptr)
      fail("cannot redirect standard output");
    if (chdir(created->work.c_str()) != 0)
      fail("cannot enter the working directory");
    return created;
  }();
  static const bool cleanupRegistered = std::atexit([] {
                                          std::error_code ignored;
                                          fs::remove_all(box->root, ignored);
                                        }) == 0;
  (void)cleanupRegistered;
  return *box;
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void prepare(const Sandbox &box, std::uint8_t flags, std::string_view listing) {
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(box.work))
    fs::remove_all(entry.path(), ignored);
  if ((flags & kNoTraceDirectory) == 0)
    fs::create_directory(box.work / "talvek");
  if ((flags & kNoListing) == 0) {
    std::ofstream out(box.work / "zotrema.sig", std::ios::binary);
    out.write(listing.data(), static_cast<std::streamsize>(listing.size()));
  }
  std::fflush(stdout);
  if (ftruncate(fileno(stdout), 0) != 0 || std::fseek(stdout, 0, SEEK_SET) != 0)
    fail("cannot empty the console file");
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A stop message may also begin with a path an option gave: an argument, or
// what follows the '=' of one, shown as it is or, holding a control byte,
// quoted (then the message goes on inside the quotes); the record section
// always quotes its file.
bool startsWithPath(std::string_view line, std::string_view path) {
  if (path.empty())
    return false;
  if (line.starts_with(quoted(path) + ":"))
    return true;
  const std::string shown = shownPath(path);
  if (shown.starts_with('"'))
    return line.starts_with(std::string_view(shown).substr(0, shown.size() - 1));
  return line.starts_with(shown) && line.size() > shown.size() &&
         (line[shown.size()] == ':' || line[shown.size()] == '/');
}
bool startsWithGivenPath(std::string_view line, std::span<const char *const> parameters) {
  for (std::string_view parameter : parameters) {
    const std::size_t equals = parameter.find('=');
    if (startsWithPath(line, parameter) ||
        (equals != std::string_view::npos && startsWithPath(line, parameter.substr(equals + 1))))
      return true;
  }
  return false;
}

bool givesOptionAndSlash(std::span<const char *const> parameters) {
  bool option = false;
  bool slash = false;
  for (std::string_view parameter : parameters) {
    option = option || parameter.starts_with("-");
    slash = slash || parameter.find('/') != std::string_view::npos;
  }
  return option && slash;
}

void checkConsole(int status, std::string_view console, std::span<const char *const> parameters) {
  check(!console.empty() && console.back() == '\n', "the console does not end with a line end",
        console);
  for (char c : console) {
    const auto byte = static_cast<unsigned char>(c);
    check(c == '\n' || (byte >= 0x20 && byte != 0x7f), "a control character on the console",
          console);
  }
  const std::vector<std::string_view> lines = linesOf(console);
  const std::string_view last = lines.back();
  if (status == 0) {
    check(last == kClosingAdvice || lines.front().starts_with(kUsageStart) ||
              (lines.size() == 1 && lines.front().starts_with(kVersionStart)),
          "a complete run ends neither with the closing advice nor after the usage or version",
          console);
    return;
  }
  check(!last.empty(), "a stop without a message", console);
  bool known = startsWithGivenPath(last, parameters);
  for (std::string_view start : kMessageStarts)
    known = known || last.starts_with(start);
  check(known, "a stop message of no known form", last);
  for (std::string_view line : lines)
    check(line != kClosingAdvice, "a stop reports the closing advice", console);
}

// After a complete run each plot-parameter file ends with its title, and every
// name it lists is a trace file that exists.
void checkPlotParameterFiles(const Sandbox &box) {
  for (std::size_t c = 0; c < std::size(kPlotFiles); ++c) {
    const std::string text = readFile(box.work / kPlotFiles[c]);
    const std::vector<std::string_view> lines = linesOf(text);
    check(lines.size() >= 2 && lines.back() == kTitles[c], "a plot-parameter file without title",
          text);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      const std::string_view name = lines[i];
      check(name.size() == 18 && name.starts_with("talvek\\r"), "a malformed trace file name",
            name);
      check(fs::exists(box.work / "talvek" / name.substr(7)), "a listed trace file is missing",
            name);
    }
  }
}

// Every file the run left in the working directory but the listing, by path.
std::map<std::string, std::string> outputsOf(const Sandbox &box) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(box.work)) {
    const std::string path = entry.path().lexically_relative(box.work).generic_string();
    if (entry.is_regular_file() && path != "zotrema.sig")
      files[path] = readFile(entry.path());
  }
  return files;
}

std::string withCarriageReturns(std::string_view listing) {
  std::string text;
  for (char c : listing) {
    if (c == '\n')
      text += '\r';
    text += c;
  }
  return text;
}

struct Outcome {
  int status;
  std::string console;
  std::map<std::string, std::string> files;
};

Outcome runIn(const Sandbox &box, std::uint8_t flags, std::string_view listing,
              std::span<const char *const> parameters) {
  prepare(box, flags, listing);
  const int status = runConversion(parameters);
  std::fflush(stdout);
  return {status, readFile(box.console), outputsOf(box)};
}

} // namespace
} // namespace zk

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zk;
  if (size == 0)
    return 0;
  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::vector<std::string> parameters;
  const int parameterCount =
      (flags & kParameterCountMask) + ((flags & kMoreParameters) != 0 ? 4 : 0);
  for (int i = 0; i < parameterCount; ++i) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos)
      return 0;
    parameters.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  std::vector<const char *> pointers;
  for (const std::string &parameter : parameters)
    pointers.push_back(parameter.c_str());
  if (givesOptionAndSlash(pointers))
    return 0;

  const Sandbox &box = sandbox();
  const Outcome outcome = runIn(box, flags, rest, pointers);
  check(outcome.status == 0 || outcome.status == 1, "an exit status other than 0 and 1");
  checkConsole(outcome.status, outcome.console, pointers);
  if (outcome.status == 0 && outcome.console.ends_with(std::string(kClosingAdvice) + "\n"))
    checkPlotParameterFiles(box);
  if (outcome.status == 0 && !outcome.console.ends_with(std::string(kClosingAdvice) + "\n"))
    check(outcome.files.empty(), "--help or --version wrote a file");

  // "\r\n" ends a line as "\n" does: the same listing with carriage returns
  // converts, or stops, exactly alike.
  if ((flags & kNoListing) == 0 && rest.find('\r') == std::string_view::npos &&
      rest.find('\n') != std::string_view::npos) {
    const Outcome crlf = runIn(box, flags, withCarriageReturns(rest), pointers);
    check(crlf.status == outcome.status && crlf.console == outcome.console,
          "carriage returns before the line ends change the run", crlf.console);
    check(crlf.files == outcome.files, "carriage returns before the line ends change the files");
  }
  return 0;
}
