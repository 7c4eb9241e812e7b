// A listing that another program shortens while the run reads it: the text
// ends early, and the stop must name the shortening, with every name the run
// wrote listed in the plot-parameter files.
#include "listing/listing_reader.h"
#include "output/plot_parameter_files.h"
#include "support/scratch.h"
#include "tools/listing_generator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace zk {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The real binary, its listing shortened while it waits in the middle of its
// run: the east file of trace 2 is a FIFO, and the run waits until the test
// reads it. By then it has read trace 2 and nothing after it.

// The trace files the console says were written, per component, in order:
// what the plot-parameter files must list after their parameter line.
std::array<std::string, kComponents> announcedNames(const std::string &console) {
  std::array<std::string, kComponents> names;
  const std::string announce = "writing file ";
  for (std::size_t at = console.find(announce); at != std::string::npos;
       at = console.find(announce, at + 1)) {
    const std::size_t start = at + announce.size();
    const std::string name = console.substr(start, console.find('\n', start) - start);
    for (int c = 0; c < kComponents; ++c)
      if (name.back() == kWrittenComponents.letters[c])
        names[c] += name + "\n";
  }
  return names;
}

std::string withoutFirstLine(const std::string &text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

struct ShorteningCase {
  const char *name;
  // The listing's new length, from its old one and the page size.
  std::int64_t (*newLength)(std::int64_t length, std::int64_t page);
};

void PrintTo(const ShorteningCase &c, std::ostream *os) {
  *os << c.name;
}

class ShortenedListingE2E : public ::testing::TestWithParam<ShorteningCase> {};

TEST_P(ShortenedListingE2E, StopsNamingItWithEveryNameWrittenListed) {
  Scratch scratch;
  // Many blocks, and trace files longer than a FIFO holds.
  scratch.writeListing(
      SyntheticListing{.traceCount = 12, .samplesPerTrace = 8000, .endTime = 79.99});
  const fs::path listing = scratch.work() / "zotrema.sig";
  const RunResult normal = scratch.run({"0"});
  ASSERT_EQ(normal.exitStatus, 0) << normal.console;
  const std::string announce = "writing file talvek\\";
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i)
    at = normal.console.find(announce, at + 1);
  ASSERT_NE(at, std::string::npos);
  const std::string fifoName =
      "talvek/" + normal.console.substr(at + announce.size(),
                                        normal.console.find('\n', at) - at - announce.size());
  fs::remove_all(scratch.work() / "talvek");
  fs::create_directory(scratch.work() / "talvek");
  ASSERT_EQ(mkfifo((scratch.work() / fifoName).c_str(), 0644), 0);

  const fs::path consolePath = scratch.work().parent_path() / "console";
  const fs::path errorsPath = scratch.work().parent_path() / "errors";
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_TRUE(input >= 0 && output >= 0 && errors >= 0);
  const pid_t child = scratch.start({"0"}, {input, output, errors});
  close(input);
  close(output);
  close(errors);
  ASSERT_GT(child, 0);
  // Opening the FIFO returns once the run has opened it to write.
  const int fifo = open((scratch.work() / fifoName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  const auto length = static_cast<std::int64_t>(fs::file_size(listing));
  ASSERT_EQ(truncate(listing.c_str(), GetParam().newLength(length, sysconf(_SC_PAGESIZE))), 0);
  char block[4096];
  while (read(fifo, block, sizeof block) > 0) {
  }
  close(fifo);
  EXPECT_EQ(scratch.wait(child), 1);

  const std::string console = readWholeFile(consolePath);
  EXPECT_TRUE(console.ends_with(std::string("\n") + std::string(kShortenedListingLine)))
      << console.substr(console.size() - std::min<std::size_t>(console.size(), 300));
  EXPECT_EQ(readWholeFile(errorsPath), "");
  const std::array<std::string, kComponents> names = announcedNames(console);
  for (int c = 0; c < kComponents; ++c) {
    SCOPED_TRACE(kPlotParameterFileNames[c]);
    EXPECT_EQ(withoutFirstLine(readWholeFile(scratch.work() / kPlotParameterFileNames[c])),
              names[c]);
  }
  fs::remove(scratch.work() / fifoName); // the snapshot of the scratch would block on it
}

const ShorteningCase kShorteningCases[] = {
    // Inside the last line: the run meets a cut line.
    {"ByAFewBytes", [](std::int64_t length, std::int64_t) { return length - 100; }},
    // Far ahead of the reader, at a page boundary: the run meets the end.
    {"ToAPageBoundary",
     [](std::int64_t length, std::int64_t page) { return length / 2 / page * page; }},
};

INSTANTIATE_TEST_SUITE_P(Listing, ShortenedListingE2E, ::testing::ValuesIn(kShorteningCases),
                         [](const ::testing::TestParamInfo<ShorteningCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace zk
