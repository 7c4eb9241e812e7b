// The line reader on texts many blocks long, with long lines of about the
// block's size at many places among short ones: read from a regular file and
// from a pipe (whose reads return less at a time), both must give the lines
// of a plain split of the text.
#include "listing/line_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zk {
namespace {

// A stretch of text eight blocks long.
constexpr std::size_t kStretch = 8 * kReadBlockSize;

struct Lines {
  std::vector<std::string> lines;
  bool lastLineUnended = false;
  bool readError = false;
};

// The text split as the reader promises: at each "\n" (a "\r" before it
// dropped); a line whose line end is not within kReadBlockSize characters
// keeps its first kKeptColumns; a last line without a line end counts too.
Lines splitText(const std::string &text) {
  Lines result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lineEnd = text.find('\n', at);
    std::string line;
    if (lineEnd != std::string::npos && lineEnd - at < kReadBlockSize) {
      line = text.substr(at, lineEnd - at);
      at = lineEnd + 1;
    } else if (text.size() - at >= kReadBlockSize) {
      line = text.substr(at, kKeptColumns);
      result.lastLineUnended = lineEnd == std::string::npos;
      at = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    } else {
      line = text.substr(at);
      result.lastLineUnended = text.back() != '\r';
      at = text.size();
    }
    if (line.size() < kKeptColumns && !line.empty() && line.back() == '\r')
      line.pop_back();
    result.lines.push_back(line);
  }
  return result;
}

Lines readLines(int descriptor) {
  const auto reader = std::make_unique<LineReader>();
  reader->descriptor = descriptor;
  Lines result;
  if (!readFirstBlock(*reader)) {
    result.readError = true;
  } else {
    std::string_view line;
    LineStatus status;
    while ((status = nextLine(*reader, line)) == LineStatus::Line)
      result.lines.emplace_back(line);
    result.readError = status == LineStatus::ReadError;
    result.lastLineUnended = reader->lastLineUnended;
  }
  closeLineReader(*reader);
  return result;
}

Lines readFromRegularFile(const std::string &text) {
  std::FILE *file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fflush(file);
  std::rewind(file);
  const int descriptor = ::dup(::fileno(file));
  std::fclose(file);
  return readLines(descriptor);
}

Lines readFromPipe(const std::string &text) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t written = ::write(ends[1], text.data() + at, text.size() - at);
      if (written <= 0)
        break;
      at += static_cast<std::size_t>(written);
    }
    ::close(ends[1]);
  });
  Lines lines = readLines(ends[0]);
  writer.join();
  return lines;
}

void expectLines(const Lines &read, const Lines &expected) {
  EXPECT_FALSE(read.readError);
  EXPECT_EQ(read.lastLineUnended, expected.lastLineUnended);
  ASSERT_EQ(read.lines.size(), expected.lines.size());
  for (std::size_t i = 0; i < expected.lines.size(); ++i)
    ASSERT_EQ(read.lines[i], expected.lines[i]) << "line " << i + 1;
}

// Short lines of random lengths (some ended by "\r\n") up to `size`.
void appendShortLines(std::string &text, std::size_t size, std::mt19937 &random) {
  while (text.size() < size) {
    const std::size_t length = random() % 120;
    for (std::size_t i = 0; i < length; ++i)
      text += static_cast<char>('a' + random() % 26);
    text += random() % 4 == 0 ? "\r\n" : "\n";
  }
}

TEST(LineReader, LinesAcrossTheBlocksAsASplitGivesThem) {
  std::mt19937 random(7);
  std::string text;
  // Long lines of just under, at and beyond the limit, each starting a few
  // characters before a stretch's end; one "\r\n" across a stretch's end.
  const std::size_t longLengths[] = {kReadBlockSize - 1, kReadBlockSize, kReadBlockSize + 4321};
  for (std::size_t k = 0; k < 3; ++k) {
    appendShortLines(text, (k + 1) * kStretch - 7, random);
    text += std::string(longLengths[k], 'x') + "\n";
  }
  appendShortLines(text, 4 * kStretch - 1, random);
  text.resize(4 * kStretch - 1);
  text += "\r\n";
  appendShortLines(text, 5 * kStretch + 100, random);
  const std::string endings[] = {"", "last line without its end", "\r",
                                 std::string(kReadBlockSize + 10, 'y')};
  for (const std::string &ending : endings) {
    SCOPED_TRACE(ending.size());
    const std::string whole = text + ending;
    const Lines expected = splitText(whole);
    expectLines(readFromRegularFile(whole), expected);
    expectLines(readFromPipe(whole), expected);
  }
}

// A regular file ends where it ended when it was opened: text appended while
// it is read is not read, however much room the block has.
TEST(LineReader, TextAddedToARegularFileAfterOpeningIsNotRead) {
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("first\nsecond", file);
  std::fflush(file);
  std::rewind(file);
  const auto reader = std::make_unique<LineReader>();
  reader->descriptor = ::dup(::fileno(file));
  ASSERT_TRUE(readFirstBlock(*reader));
  std::fseek(file, 0, SEEK_END);
  std::fputs(" continued\nthird\n", file);
  std::fflush(file);
  std::fclose(file);
  std::vector<std::string> lines;
  std::string_view line;
  while (nextLine(*reader, line) == LineStatus::Line)
    lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(reader->lastLineUnended);
  EXPECT_FALSE(wasShortened(*reader));
  closeLineReader(*reader);
}

} // namespace
} // namespace zk
