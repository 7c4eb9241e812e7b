// A listing that another program shortens while the run reads it: the mapped
// pages behind its new end raise SIGBUS, which must end the run as a stop (the
// console's pending lines, then the stop line, status 1), not as a crash; a
// SIGBUS that is not the listing's goes to the handler that was there before.
#include "listing/shortened_listing_guard.h"

#include <gtest/gtest.h>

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

constexpr std::string_view kStopLine = "zotrema.sig: the test's stop line\n";

// A listing of several mapped windows, read up to its first line.
std::unique_ptr<LineReader> openListingOfWindows() {
  auto reader = std::make_unique<LineReader>();
  reader->file = std::tmpfile();
  const std::string line = std::string(79, 'x') + "\n";
  for (std::size_t size = 0; size < 4 * kMappedWindowSize; size += line.size())
    std::fputs(line.c_str(), reader->file);
  std::fflush(reader->file);
  std::rewind(reader->file);
  if (!readFirstBlock(*reader) || !reader->mapped)
    std::_Exit(3);
  return reader;
}

// Reads on after the listing was emptied under the reader; returns only when
// the guard failed to stop the process.
void readShortenedListing(std::FILE *consoleFile, int consoleError) {
  const auto reader = openListingOfWindows();
  std::array<char, 256> buffer;
  TextSink console{.file = consoleFile, .buffer = buffer, .error = consoleError};
  writeLine(console, "pending line");
  startShortenedListingGuard(*reader, console, kStopLine);
  if (::ftruncate(::fileno(reader->file), 0) != 0)
    std::_Exit(4);
  std::string_view line;
  while (nextLine(*reader, line) == LineStatus::Line) {
  }
  std::_Exit(5);
}

std::string contentsOf(std::FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  return text;
}

struct ConsoleCase {
  const char *name;
  const char *consolePath; // nullptr: a scratch file, read back afterwards
  int consoleError;        // the console's failure before the listing was shortened
  std::string console;     // what the scratch file holds afterwards
  const char *errors;      // a pattern for standard error
};

TEST(ShortenedListingDeathTest, StopsWithItsLineWhereTheConsoleTakesIt) {
  const ConsoleCase cases[] = {
      {"console written", nullptr, 0, "pending line\n" + std::string(kStopLine), "^$"},
      {"console failed before", nullptr, EPIPE, "",
       "^console \\(standard output\\): cannot write: Broken pipe\n"
       "zotrema.sig: the test's stop line\n$"},
      {"console fails now", "/dev/full", 0, "",
       "^console \\(standard output\\): cannot write: No space left on device\n"
       "zotrema.sig: the test's stop line\n$"},
  };
  for (const ConsoleCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE *consoleFile = c.consolePath ? std::fopen(c.consolePath, "w") : std::tmpfile();
    ASSERT_NE(consoleFile, nullptr);
    EXPECT_EXIT(readShortenedListing(consoleFile, c.consoleError), testing::ExitedWithCode(1),
                c.errors);
    if (c.consolePath == nullptr) {
      EXPECT_EQ(contentsOf(consoleFile), c.console);
    }
    std::fclose(consoleFile);
  }
}

constexpr int kEarlierHandlerStatus = 42;

TEST(ShortenedListingDeathTest, PassesASignalThatIsNotTheListingsToTheEarlierHandler) {
  const auto sendSignal = [] {
    struct sigaction earlier {};
    earlier.sa_handler = [](int) { std::_Exit(kEarlierHandlerStatus); };
    sigemptyset(&earlier.sa_mask);
    ::sigaction(SIGBUS, &earlier, nullptr);
    const auto reader = openListingOfWindows();
    std::array<char, 16> buffer;
    TextSink console{.file = stdout, .buffer = buffer};
    startShortenedListingGuard(*reader, console, kStopLine);
    std::raise(SIGBUS);
    std::_Exit(5);
  };
  EXPECT_EXIT(sendSignal(), testing::ExitedWithCode(kEarlierHandlerStatus), "");
}

TEST(ShortenedListingGuard, StoppedLeavesTheEarlierHandler) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
  const auto reader = openListingOfWindows();
  std::array<char, 16> buffer;
  TextSink console{.file = stdout, .buffer = buffer};
  startShortenedListingGuard(*reader, console, kStopLine);
  stopShortenedListingGuard();
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  closeLineReader(*reader);
}

} // namespace
} // namespace zk
